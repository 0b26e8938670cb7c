// The configuration reader on any text: true exactly when no error was
// reported, errors name a line, and since every line sets a value, reading
// the same text over its own result changes nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.h"
#include "harness/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  std::vector<std::string> errors;
  const bool ok = vyn::fuzz::ReadConfiguration(text, &configuration, &errors);
  FUZZ_CHECK(ok == errors.empty(), errors.size());
  vyn::fuzz::CheckErrorsNameLines(errors, "fuzz.cfg:", text);

  LscConfiguration again = configuration;
  std::vector<std::string> errors_again;
  vyn::fuzz::ReadConfiguration(text, &again, &errors_again);
  FUZZ_CHECK(errors_again.size() == errors.size(), errors_again.size());
  FUZZ_CHECK(std::memcmp(&again, &configuration, sizeof again) == 0, 0);
  return 0;
}

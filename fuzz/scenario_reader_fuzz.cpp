// The scenario reader on any text: true exactly when no error was reported,
// and every error names a line of the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.h"
#include "harness/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vyn::sim::Scenario scenario;
  std::vector<std::string> errors;
  const bool ok = vyn::fuzz::ReadScenario(text, &scenario, &errors);
  FUZZ_CHECK(ok == errors.empty(), errors.size());
  vyn::fuzz::CheckErrorsNameLines(errors, "line ", text);
  return 0;
}

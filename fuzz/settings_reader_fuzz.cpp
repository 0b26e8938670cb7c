// The settings reader on any text: errors name lines, and every entry it
// reports in a section is found again by its full key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.h"
#include "harness/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const vyn::platform::Settings settings = vyn::fuzz::ReadSettings(text, &errors);
  vyn::fuzz::CheckErrorsNameLines(errors, "line ", text);

  for (const char* section : {"sim", "host", "registry"}) {
    const std::string prefix = std::string(section) + ".";
    for (const auto& [key, value] : settings.Section(section)) {
      const std::optional<std::string> found = settings.Get(prefix + key);
      FUZZ_CHECK(found.has_value(), key.size());
    }
  }
  // What the process settings would read from it must not throw or crash.
  (void)settings.GetOr("backend", "sim");
  (void)settings.ResolvePath("relative/file");
  return 0;
}

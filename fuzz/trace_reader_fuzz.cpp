// The trace reader of `vynhw trace` on any text: the lines it hands on come
// in time order, it reads the text or says why not, and every error names
// a line of the text (or the text as a whole).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "harness/check.h"
#include "harness/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream trace(text);
  double last_ms = 0;
  std::string error;
  const bool ok = vyn::fuzz::ReadTimeline(
      trace,
      [&](const std::string& line) {
        const double ms = std::strtod(line.c_str(), nullptr);
        FUZZ_CHECK(ms >= last_ms, line.size());
        last_ms = ms;
      },
      &error);
  FUZZ_CHECK(ok == error.empty(), error.size());
  if (!ok && error != "fuzz.vcd: not a value change dump") {
    vyn::fuzz::CheckErrorsNameLines({error}, "fuzz.vcd:", text);
  }
  return 0;
}

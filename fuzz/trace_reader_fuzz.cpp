// The trace reader of `vynhw trace` on any text: the entries it hands on come
// in time order, it reads the text or says why not, and every error names
// a line of the text (or the text as a whole).
#include <cstdint>
#include <sstream>
#include <string>

#include "harness/check.h"
#include "harness/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream trace(text);
  uint64_t last_ns = 0;
  std::string error;
  const bool ok = vyn::fuzz::ReadTimeline(
      trace,
      [&](const vyn::cli::TimelineEntry& entry) {
        FUZZ_CHECK(entry.time_ns >= last_ns, entry.text.size());
        last_ns = entry.time_ns;
        return true;
      },
      &error);
  FUZZ_CHECK(ok == error.empty(), error.size());
  if (!ok && error != "fuzz.vcd: not a value change dump") {
    vyn::fuzz::CheckErrorsNameLines({error}, "fuzz.vcd:", text);
  }
  return 0;
}

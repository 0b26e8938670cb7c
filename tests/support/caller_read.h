// One read as a caller makes it: pull the trigger, ask for the result every
// 50 ms until the barcode comes (at most 2 s), release. Returns the last
// result; no allocation. With `poll_ms` 0 the result is asked for again at
// once, as the tool does (each call waits for the engine's first byte).
#pragma once

#include <cstdint>

#include "VynHw.h"
#include "platform/os.h"

namespace vyn::test {

inline constexpr uint32_t kCallerPollMs = 50;

inline int32_t CallerRead(uint32_t poll_ms = kCallerPollMs) {
  constexpr int kPolls = 40;
  uint8_t data[LscDecodeBufferSize];
  uint16_t length = 0;
  uint32_t symbology = 0;
  LSCHwStartScan();
  int32_t result = LscResultCommFailed;
  for (int poll = 0; poll < kPolls && result != LscResultSuccess; ++poll) {
    result = LSCHwGetDecodeResult(data, &length, &symbology);
    if (result != LscResultSuccess && poll_ms > 0) os::Sleep(poll_ms);
  }
  LSCHwStopScan();
  return result;
}

}  // namespace vyn::test

// One read as a caller makes it: pull the trigger, ask for the result every
// 50 ms until the barcode comes (at most 2 s), release. Returns the last
// result; no allocation.
#pragma once

#include <cstdint>

#include "VynHw.h"
#include "platform/os.h"

namespace vyn::test {

inline int32_t CallerRead() {
  constexpr int kPolls = 40;
  constexpr uint32_t kPollMs = 50;
  uint8_t data[LscDecodeBufferSize];
  uint16_t length = 0;
  uint32_t symbology = 0;
  LSCHwStartScan();
  int32_t result = LscResultCommFailed;
  for (int poll = 0; poll < kPolls && result != LscResultSuccess; ++poll) {
    result = LSCHwGetDecodeResult(data, &length, &symbology);
    if (result != LscResultSuccess) os::Sleep(kPollMs);
  }
  LSCHwStopScan();
  return result;
}

}  // namespace vyn::test

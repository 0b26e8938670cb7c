// The exports called as a caller calls them, each with outputs of exactly
// the size it states, and the promises of each checked on the spot.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "harness/check.h"

namespace vyn::fuzz {

// Caller-owned bytes of the module-information record keep this value.
inline constexpr uint8_t kCallerOwnedFill = 0xC5;
// A focus move is bounded by its own time-outs in virtual time; the worker
// thread needs real time to get there.
inline constexpr auto kFocusWorkerLimit = std::chrono::seconds(20);
inline constexpr auto kFocusPoll = std::chrono::microseconds(50);

// One read: trigger, one decode result, trigger released.
inline int32_t Read() {
  FUZZ_RESULT(LSCHwStartScan(), 0);
  Exact<uint8_t> data(LscDecodeBufferSize);
  uint16_t length = 0xBEEF;
  uint32_t symbology = 0xBEEF;
  const int32_t result = LSCHwGetDecodeResult(data.get(), &length, &symbology);
  FUZZ_RESULT(result, 0, LscResultPowerCycled, LscResultCommFailed);
  if (result == 0) {
    FUZZ_CHECK(length <= LscDecodeBufferSize, length);
    FUZZ_CHECK(IsSymbologyCode(symbology), symbology);
  }
  FUZZ_RESULT(LSCHwStopScan(), 0);
  return result;
}

inline void FirmwareVersion() {
  Exact<char> version(LscFirmwareVersionBufferSize, 'x');
  const int32_t result = LSCHwFWGetFirmwareVersion(version.get());
  FUZZ_RESULT(result, 0, LscResultCommFailed);
  if (result == 0) FUZZ_CHECK(IsTerminated(version.get(), version.size_bytes()), 0);
}

inline void ModuleInfo() {
  Exact<LscModuleInfo> info(1, kCallerOwnedFill);
  FUZZ_RESULT(LSCHwGetModuleInfo(info.get()), 0);
  FUZZ_CHECK(IsTerminated(info.get()->Revision, sizeof info.get()->Revision), 0);
  FUZZ_CHECK(info.get()->InfoKind == LscModuleInfoKind, info.get()->InfoKind);
  for (const uint8_t byte : info.get()->CallerOwned) FUZZ_CHECK(byte == kCallerOwnedFill, byte);
}

inline void Configure(const LscConfiguration& configuration) {
  Exact<LscConfiguration> record;
  std::memcpy(record.get(), &configuration, sizeof configuration);
  FUZZ_RESULT(LSCHwSetConfiguration(record.get()), 0, LscResultCommFailed);
}

inline void Customize(const LscCustomize& customize) {
  Exact<LscCustomize> record;
  std::memcpy(record.get(), &customize, sizeof customize);
  FUZZ_RESULT(LSCHwSetCustomize(record.get()), 0);
}

// `count` records exactly: nothing is written past them (the sanitizer sees
// that, also data longer than the last record's 24 bytes).
inline void ScanTest(uint32_t mode, int32_t count) {
  Exact<ScanTestResult> results(count > 0 ? static_cast<size_t>(count) : 1);
  FUZZ_RESULT(LSCHwScanTest(mode, count, results.get()), 0, LscResultInvalidSelector);
}

inline void Calibration() {
  FUZZ_RESULT(LSCHwLaserCalibrationOn(), 0);
  Exact<CalibResult> result;
  const int32_t got = LSCHwGetCalibResult(result.get());
  FUZZ_RESULT(got, 0, LscResultNoServiceResult);
  if (got == 0) {
    for (const uint32_t word : result.get()->Word) FUZZ_CHECK(word <= 0xFFFF, word);
  }
  FUZZ_RESULT(LSCHwLaserCalibrationOff(), 0);
}

inline void PassThrough(const std::vector<uint8_t>& command) {
  Exact<uint8_t> bytes(command.empty() ? 1 : command.size());
  if (!command.empty()) std::memcpy(bytes.get(), command.data(), command.size());
  Exact<uint8_t> reply(LscCommandReplyBufferSize);
  int32_t reply_length = -1;
  const int32_t result = LSCHwSendReceiveCommandData(
      bytes.get(), static_cast<int32_t>(command.size()), reply.get(), &reply_length);
  FUZZ_RESULT(result, 0, LscResultCommFailed);
  if (result == 0) {
    FUZZ_CHECK(reply_length >= 0 && reply_length <= LscCommandReplyBufferSize, reply_length);
  }
}

// Starts a focus move and waits for the worker to end it: the status is 1
// until then and 0 after, whatever the engine answered.
// The status is polled, as a caller does: the worker clears it after its
// last platform call, which no wait on the terminal would see.
inline void Focus(uint32_t position) {
  FUZZ_RESULT(LSCHwFocusStart(position), 0);
  FUZZ_RESULT(LSCHwReadFocusSstatus(), 0, 1);
  const auto deadline = std::chrono::steady_clock::now() + kFocusWorkerLimit;
  while (LSCHwReadFocusSstatus() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kFocusPoll);
  }
  FUZZ_RESULT(LSCHwReadFocusSstatus(), 0);
}

// After any of the above, the event ring's header names a slot of the ring.
inline void CheckEventRing() {
  uint32_t w[8] = {};
  if (LSCHwReadLog(0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]) != 0) return;
  FUZZ_CHECK(w[0] <= 255, w[0]);
}

}  // namespace vyn::fuzz

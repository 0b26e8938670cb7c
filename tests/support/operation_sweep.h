// A fault sweep over the caller's operations, on whichever backend a world
// provides: each operation is counted once without faults, then run again
// with its n-th platform call failing, for every n chosen. After each run
// every export it called has answered one of its documented results,
// nothing outside an output was written, the run was bounded in time, and a
// power-down with a new start-up brings back a working engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "interface/driver_reset.h"
#include "interface/driver_state.h"
#include "support/fault_plan.h"

namespace vyn::test {

// An output of exactly `count` records of T on the heap, between guard
// bytes that must still hold their pattern when the call is over.
template <typename T, size_t count = 1>
class Guarded {
 public:
  static constexpr size_t kBytes = sizeof(T) * count;
  static constexpr size_t kGuardBytes = 32;  // keeps the records aligned
  static constexpr uint8_t kGuard = 0xA5;
  static constexpr uint8_t kFill = 0xEE;

  Guarded() : storage_(new uint8_t[kBytes + 2 * kGuardBytes]) {
    std::memset(storage_.get(), kGuard, kBytes + 2 * kGuardBytes);
    std::memset(bytes(), kFill, kBytes);
  }
  T* get() { return reinterpret_cast<T*>(bytes()); }
  uint8_t* bytes() { return storage_.get() + kGuardBytes; }

  bool GuardsIntact() const {
    const uint8_t* before = storage_.get();
    const uint8_t* after = before + kGuardBytes + kBytes;
    for (size_t i = 0; i < kGuardBytes; ++i) {
      if (before[i] != kGuard || after[i] != kGuard) return false;
    }
    return true;
  }

 private:
  std::unique_ptr<uint8_t[]> storage_;
};

#define EXPECT_GUARDED(output) EXPECT_TRUE((output).GuardsIntact()) << "written outside " #output

// What the sweep needs from a backend: a fresh start for each run, its
// clock, and the revision its engine reports.
class SweepWorld {
 public:
  virtual ~SweepWorld() = default;
  // A peer as at power-on, the driver as at load, the event log mapped.
  virtual void Begin() = 0;
  // Virtual time on the simulated terminal, wall time on the host.
  virtual uint64_t NowNs() = 0;
  virtual std::string Revision() = 0;
  // The barcode in front of the engine, as a read delivers it.
  virtual std::string Barcode() = 0;
  // The calibration values the engine reports, where the world can tell.
  virtual std::optional<std::array<uint32_t, 12>> CalibrationWords() { return std::nullopt; }
  // The last image the engine took whole, where the world can tell.
  virtual std::optional<std::vector<uint8_t>> EngineImage() { return std::nullopt; }
  // What the backend can tell about the driver's hold on it, checked after
  // the operation and again after the engine came back.
  virtual void CheckState() {}
  // Whether the same run makes the same calls: not in real time, where a
  // reply may take one read or two.
  virtual bool CallsRepeat() { return true; }
  // Whether each run begins from a fresh world, or from the engine the last
  // run brought back (its new start-up is the next run's).
  virtual bool FreshStartEachRun() { return true; }
};

using Results = std::set<int32_t>;
inline const Results kZero = {LscResultSuccess};
inline const Results kZeroOrCommFailed = {LscResultSuccess, LscResultCommFailed};

// How long a run may wait for a worker woken by its operation, in real time.
inline constexpr auto kWorkerSettleLimit = std::chrono::seconds(5);

// Wakes a worker and waits until it has gone back to its wait (or ended
// there), or until the wake-up failed: then no call of it is still running,
// and the counts are those of the operation alone. Without a worker (one
// that ended in an earlier run) the request is served on this thread.
inline bool WakeWorkerAndAwaitIdle(FaultPlan& faults, platform::Handle& worker_event,
                                   const std::function<void()>& wake) {
  const bool worker = std::atomic_ref(worker_event).load() != platform::kNullHandle;
  const int waits = faults.Count(platform::Call::kWaitForEvent);
  const int failed_wakes = faults.Fired(platform::Call::kSetEvent);
  wake();
  if (!worker) return true;
  const auto deadline = std::chrono::steady_clock::now() + kWorkerSettleLimit;
  while (faults.Count(platform::Call::kWaitForEvent) == waits &&
         faults.Fired(platform::Call::kSetEvent) == failed_wakes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Whether a zero-terminated text lies within the buffer.
inline bool Terminated(const char* text, size_t size) {
  return std::memchr(text, 0, size) != nullptr;
}

struct SweptOperation {
  const char* name;
  // The operation's exports, each result checked against its documented set.
  std::function<void(SweepWorld&, FaultPlan&)> run;
  // Its longest run under one fault, in the world's time.
  uint64_t limit_ms;
};

inline void PrintTo(const SweptOperation& operation, std::ostream* out) { *out << operation.name; }

inline void ReadOneBarcode(SweepWorld& world, FaultPlan&) {
  EXPECT_EQ(LSCHwStartScan(), LscResultSuccess);
  Guarded<uint8_t, LscDecodeBufferSize> data;
  Guarded<uint16_t> length;
  Guarded<uint32_t> symbology;
  const int32_t result = LSCHwGetDecodeResult(data.get(), length.get(), symbology.get());
  EXPECT_TRUE(Results({0, LscResultPowerCycled, LscResultCommFailed}).count(result)) << result;
  if (result == LscResultSuccess) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()),
                          std::min<size_t>(*length.get(), LscDecodeBufferSize)),
              world.Barcode())
        << "a delivered barcode is the one read";
  }
  EXPECT_GUARDED(data);
  EXPECT_GUARDED(length);
  EXPECT_GUARDED(symbology);
  EXPECT_EQ(LSCHwStopScan(), LscResultSuccess);
}

inline void Configure(SweepWorld&, FaultPlan&) {
  Guarded<LscConfiguration> configuration;
  EXPECT_EQ(LSCHwGetDefaultSettings(configuration.get()), LscResultSuccess);
  configuration.get()->EnableFlags ^= 1u << 4;
  configuration.get()->DecodeLevel = 7;
  EXPECT_TRUE(kZeroOrCommFailed.count(LSCHwSetConfiguration(configuration.get())));
  Guarded<LscCustomize> customize;
  std::memset(customize.bytes(), 0, sizeof(LscCustomize));
  EXPECT_EQ(LSCHwSetCustomize(customize.get()), LscResultSuccess);
  EXPECT_GUARDED(configuration);
  EXPECT_GUARDED(customize);
}

inline void ReadTwice(SweepWorld&, FaultPlan&) {
  EXPECT_TRUE(kZeroOrCommFailed.count(LSCHwSetReadTwiceMode(1)));
  Guarded<int32_t> mode;
  EXPECT_EQ(LSCHwGetReadTwiceMode(mode.get()), LscResultSuccess);
  EXPECT_EQ(*mode.get(), 1) << "the mode is kept whatever the engine took";
  EXPECT_GUARDED(mode);
}

inline void PowerCycle(SweepWorld&, FaultPlan&) {
  EXPECT_EQ(LSCHwPowerDown(), LscResultSuccess);
  EXPECT_TRUE(kZeroOrCommFailed.count(LSCHwPowerUp()));
}

// Three blocks, the last one short, carrying no revision text. A completed
// download must have left the engine the whole image.
inline void DownloadFirmware(SweepWorld& world, FaultPlan&) {
  constexpr size_t kImageBytes = 300;
  Guarded<uint8_t, kImageBytes> image;
  for (size_t i = 0; i < kImageBytes; ++i) image.bytes()[i] = static_cast<uint8_t>(i * 7);
  const int32_t result = LSCHwFWDownloadFirmware(image.bytes(), kImageBytes);
  EXPECT_TRUE(Results({0, LscResultNoServiceResult}).count(result)) << result;
  const std::optional<std::vector<uint8_t>> taken = world.EngineImage();
  if (result == LscResultSuccess && taken.has_value()) {
    constexpr size_t kBlockBytes = 128;
    constexpr uint8_t kBlockFill = 0x1A;
    std::vector<uint8_t> filled(image.bytes(), image.bytes() + kImageBytes);
    filled.resize((kImageBytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes, kBlockFill);
    EXPECT_EQ(*taken, filled) << "a completed download left the whole image";
  }
  EXPECT_GUARDED(image);
}

inline void ScanTest(SweepWorld&, FaultPlan&) {
  constexpr uint32_t kSelector1 = 0x102;
  constexpr int32_t kReads = 2;
  Guarded<ScanTestResult, kReads> records;
  EXPECT_EQ(LSCHwScanTest(kSelector1, kReads, records.get()), LscResultSuccess);
  EXPECT_GUARDED(records);
}

// A delivered result must hold the values the engine reported.
inline void Calibrate(SweepWorld& world, FaultPlan&) {
  constexpr int kPolls = 20;
  EXPECT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
  Guarded<CalibResult> result;
  for (int poll = 0; poll < kPolls; ++poll) {
    const int32_t got = LSCHwGetCalibResult(result.get());
    EXPECT_TRUE(Results({0, LscResultNoServiceResult}).count(got)) << got;
    if (got != LscResultSuccess) continue;
    const auto words = world.CalibrationWords();
    if (words.has_value()) {
      EXPECT_TRUE(std::equal(words->begin(), words->end(), result.get()->Word))
          << "a delivered result holds the values reported";
    }
    break;
  }
  EXPECT_GUARDED(result);
  EXPECT_EQ(LSCHwLaserCalibrationOff(), LscResultSuccess);
}

inline void ReadEeprom(SweepWorld&, FaultPlan&) {
  const Results zero_or_failed = {0, LscResultEepromFailed};
  EXPECT_TRUE(zero_or_failed.count(LSCHwCheckEepromModel()));
  Guarded<uint8_t, LscEepromSwingParamSize> swing;
  EXPECT_TRUE(zero_or_failed.count(LSCHwGetEepromSwingParam(swing.bytes())));
  EXPECT_GUARDED(swing);
}

// The move runs on the focus worker; once it is idle again the status must
// say so, or a caller polling for the end would wait for ever.
inline void MoveFocus(SweepWorld&, FaultPlan& faults) {
  EXPECT_TRUE(WakeWorkerAndAwaitIdle(faults, g_state.FocusEvent, [] {
    EXPECT_EQ(LSCHwFocusStart(250), LscResultSuccess);
  })) << "the focus worker never became idle";
  EXPECT_EQ(LSCHwReadFocusSstatus(), 0);
}

inline void ReadRevision(SweepWorld& world, FaultPlan&) {
  Guarded<char, LscFirmwareVersionBufferSize> version;
  const int32_t result = LSCHwFWGetFirmwareVersion(version.get());
  EXPECT_TRUE(kZeroOrCommFailed.count(result)) << result;
  if (result == LscResultSuccess) {
    EXPECT_TRUE(Terminated(version.get(), LscFirmwareVersionBufferSize));
    EXPECT_EQ(version.get(), world.Revision());
  }
  EXPECT_GUARDED(version);
  Guarded<LscModuleInfo> info;
  EXPECT_EQ(LSCHwGetModuleInfo(info.get()), LscResultSuccess);
  EXPECT_TRUE(Terminated(info.get()->Revision, sizeof info.get()->Revision));
  EXPECT_GUARDED(info);
}

// Length, opcode, source and status before the text; the checksum after.
inline constexpr size_t kRevisionReplyFraming = 6;

inline void PassThrough(SweepWorld& world, FaultPlan&) {
  // The revision request with its checksum, as a caller would frame it.
  constexpr uint8_t kCommand[] = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
  Guarded<uint8_t, sizeof kCommand> command;
  std::memcpy(command.bytes(), kCommand, sizeof kCommand);
  Guarded<uint8_t, LscCommandReplyBufferSize> reply;
  Guarded<int32_t> reply_length;
  const int32_t result = LSCHwSendReceiveCommandData(command.bytes(), sizeof kCommand,
                                                     reply.bytes(), reply_length.get());
  EXPECT_TRUE(kZeroOrCommFailed.count(result)) << result;
  if (result == LscResultSuccess) {
    const std::string revision = world.Revision();
    const size_t length =
        std::min<size_t>(static_cast<size_t>(*reply_length.get()), LscCommandReplyBufferSize);
    const std::string text(reinterpret_cast<const char*>(reply.bytes()), length);
    EXPECT_NE(text.find(revision), std::string::npos) << "the reply is the revision's";
    EXPECT_EQ(length, kRevisionReplyFraming + revision.size());
  }
  EXPECT_GUARDED(command);
  EXPECT_GUARDED(reply);
  EXPECT_GUARDED(reply_length);
}

// The buzzer sounds on its worker; the LED and the vibrator on the caller's
// thread.
inline void Indicate(SweepWorld&, FaultPlan& faults) {
  EXPECT_TRUE(WakeWorkerAndAwaitIdle(faults, g_state.BuzzerEvent, [] {
    EXPECT_EQ(LSCHwBuzzer(1), LscResultSuccess);
  })) << "the buzzer worker never became idle";
  EXPECT_EQ(LSCHwLED(1), LscResultSuccess);
  EXPECT_EQ(LSCHwVibrator(1), LscResultSuccess);
  EXPECT_EQ(LSCHwVibrator(0), LscResultSuccess);
}

// Writing and reading the ring make no platform call; the port log around
// them writes a file for every exchange, and that is where faults land.
inline void LogEvents(SweepWorld&, FaultPlan&) {
  constexpr uint32_t kCode = 4999;
  EXPECT_EQ(LSCHwSetPortLog(1), LscResultSuccess);
  Guarded<char, LscFirmwareVersionBufferSize> version;
  EXPECT_TRUE(kZeroOrCommFailed.count(LSCHwFWGetFirmwareVersion(version.get())));
  EXPECT_GUARDED(version);
  EXPECT_EQ(LSCHwWriteLog(kCode, 1, 2, 3, 4, 5, 6, 7), LscResultSuccess);
  EXPECT_EQ(LSCHwSetPortLog(0), LscResultSuccess);

  Guarded<uint32_t, 8> words;
  uint32_t* w = words.get();
  Guarded<uint32_t> newest;
  EXPECT_EQ(LSCHwReadLog(0, newest.get(), &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]),
            LscResultSuccess);
  const auto slot = static_cast<int32_t>(*newest.get());
  EXPECT_TRUE(slot >= 1 && slot <= 255) << slot;
  EXPECT_EQ(LSCHwReadLog(slot, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]),
            LscResultSuccess);
  EXPECT_EQ(w[0], kCode) << "the record written last is the newest";
  EXPECT_GUARDED(words);
  EXPECT_GUARDED(newest);
}

// Every operation a caller has. Limits are generous against the engine's
// slowest answers (a silent engine costs five receive time-outs per packet)
// and small against a wait that would never end.
inline const SweptOperation kSweptOperations[] = {
    {"read", ReadOneBarcode, 30'000},
    {"configuration", Configure, 60'000},
    {"read-twice mode", ReadTwice, 60'000},
    {"power down and up", PowerCycle, 60'000},
    {"firmware download", DownloadFirmware, 90'000},
    {"scan test", ScanTest, 30'000},
    {"calibration", Calibrate, 30'000},
    {"EEPROM", ReadEeprom, 1'000},
    {"focus", MoveFocus, 30'000},
    {"revision", ReadRevision, 30'000},
    {"pass-through", PassThrough, 30'000},
    {"indicators", Indicate, 1'000},
    {"event log", LogEvents, 30'000},
};

inline const SweptOperation& Operation(const std::string& name) {
  for (const SweptOperation& operation : kSweptOperations) {
    if (name == operation.name) return operation;
  }
  ADD_FAILURE() << "no operation " << name;
  return kSweptOperations[0];
}

// A start-up as a caller makes it, once both workers wait for their first
// request: their first waits are then counted before the operation's calls.
inline void StartLibrary(FaultPlan& faults) {
  const int waits = faults.Count(platform::Call::kWaitForEvent);
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  ASSERT_EQ(g_state.ModuleWorks, 1);
  constexpr int kWorkers = 2;
  const auto deadline = std::chrono::steady_clock::now() + kWorkerSettleLimit;
  while (faults.Count(platform::Call::kWaitForEvent) < waits + kWorkers) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the workers never waited";
    std::this_thread::yield();
  }
}

// Counts as FaultPlan does and keeps the order of the calls.
class RecordingPlan : public FaultPlan {
 public:
  bool ShouldFail(platform::Call call) override {
    {
      std::lock_guard lock(mutex_);
      if (recording_) calls_.push_back(call);
    }
    return FaultPlan::ShouldFail(call);
  }
  void Record(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
  }
  std::vector<platform::Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  bool recording_ = false;
  std::vector<platform::Call> calls_;
};

// The platform calls the operation makes without faults, in order.
inline std::vector<platform::Call> CountCalls(SweepWorld& world, const SweptOperation& operation) {
  world.Begin();
  // The workers consult the plan until they end: it outlives them.
  RecordingPlan faults;
  StartLibrary(faults);
  faults.Record(true);
  operation.run(world, faults);
  faults.Record(false);
  EXPECT_EQ(LSCHwDeinit(), LscResultSuccess);
  ResetDriverState();
  return faults.calls();
}

// One run of the started library with the n-th call of the operation
// failing; it leaves the engine brought back by a new start-up.
inline void RunWithFault(SweepWorld& world, const SweptOperation& operation, FaultPlan& faults,
                         int n) {
  const size_t fired_before = faults.fired().size();
  faults.FailNthOfAny(n);
  const uint64_t start = world.NowNs();
  operation.run(world, faults);
  const uint64_t elapsed_ms = (world.NowNs() - start) / 1'000'000;
  faults.StopFailing();
  const size_t fired = faults.fired().size() - fired_before;
  if (world.CallsRepeat()) {
    EXPECT_EQ(fired, 1u) << "the fault fell inside the operation";
  } else {
    EXPECT_LE(fired, 1u);
  }
  EXPECT_LE(elapsed_ms, operation.limit_ms);
  EXPECT_TRUE(g_state.ModuleWorks == 0 || g_state.ModuleWorks == 1);
  world.CheckState();

  EXPECT_EQ(LSCHwPowerDown(), LscResultSuccess);
  EXPECT_EQ(LSCHwInit(), LscResultSuccess);
  EXPECT_EQ(g_state.ModuleWorks, 1) << "the engine came back";
  Guarded<char, LscFirmwareVersionBufferSize> version;
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(version.get()), LscResultSuccess);
  EXPECT_EQ(std::string(version.get(), strnlen(version.get(), LscFirmwareVersionBufferSize)),
            world.Revision());
  EXPECT_GUARDED(version);
  world.CheckState();
}

// Which n to fail, from the calls the operation makes without faults.
using CallChoice = std::function<std::vector<int>(const std::vector<platform::Call>& calls)>;

inline std::vector<int> EveryCall(const std::vector<platform::Call>& calls) {
  std::vector<int> all;
  for (size_t n = 1; n <= calls.size(); ++n) all.push_back(static_cast<int>(n));
  return all;
}

// Sweeps one operation; the number of calls it makes without faults.
inline int SweepOperation(SweepWorld& world, const SweptOperation& operation,
                          const CallChoice& choose = EveryCall) {
  SCOPED_TRACE(operation.name);
  const std::vector<platform::Call> calls = CountCalls(world, operation);
  EXPECT_FALSE(calls.empty()) << "an operation without platform calls sweeps nothing";
  FaultPlan faults;
  bool started = false;
  for (const int n : choose(calls)) {
    SCOPED_TRACE(testing::Message()
                 << "failing call " << n << " of " << calls.size() << " ("
                 << platform::CallName(calls[static_cast<size_t>(n - 1)]) << ")");
    if (!started || world.FreshStartEachRun()) {
      ResetDriverState();
      world.Begin();
      StartLibrary(faults);
      started = true;
    }
    RunWithFault(world, operation, faults, n);
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(LSCHwDeinit(), LscResultSuccess);
  ResetDriverState();
  return static_cast<int>(calls.size());
}

}  // namespace vyn::test

// The clock as the tool hands it to the library: the backend's own, except
// that once a stop signal has come, a sleep the backend's clock does not
// move past (a simulated clock at its end) counts as having taken its time.
// So every wait the library makes still ends, and the command can release
// the trigger and power the engine down, instead of spinning deaf to the
// signal in a wait that cannot progress. A clock that moves is never changed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace vyn::cli {

class StopAwareClock : public platform::Clock {
 public:
  // `stopped` tells whether a stop signal has come.
  StopAwareClock(platform::Clock& next, bool (*stopped)()) : next_(next), stopped_(stopped) {}

  uint32_t TickCount() override;
  void Sleep(uint32_t ms) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override { return next_.PerformanceFrequency(); }

 private:
  platform::Clock& next_;
  bool (*const stopped_)();
  // The sleeps counted since the stop that the backend's clock did not take.
  std::atomic<int64_t> skipped_ms_{0};
};

}  // namespace vyn::cli

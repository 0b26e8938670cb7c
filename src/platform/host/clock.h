// Time on the host: the monotonic clock, which no change of the wall clock
// moves. The tick count is its milliseconds, the performance counter its
// nanoseconds.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vyn::platform::host {

inline constexpr int64_t kNsPerMs = 1'000'000;
inline constexpr int64_t kNsPerSecond = 1'000'000'000;

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

class HostClock final : public Clock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t ms) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;
};

}  // namespace vyn::platform::host

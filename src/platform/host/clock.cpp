/*
 * Derives ticks and the performance counter from the same monotonic nanosecond reading, so the two
 * advance together.
 */
#include "platform/host/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace vyn::platform::host {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// The cast keeps the low 32 bits, so the count wraps to 0 about every 49.7 days.
uint32_t HostClock::TickCount() { return static_cast<uint32_t>(MonotonicNs() / kNsPerMs); }

void HostClock::Sleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep rejects a nanosecond part of a full second
  // or more.
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000 * kNsPerMs)};
  // A signal cuts the sleep short; sleep what is left of it.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

int64_t HostClock::PerformanceCounter() { return MonotonicNs(); }

int64_t HostClock::PerformanceFrequency() { return kNsPerSecond; }

}  // namespace vyn::platform::host

/*
 * Milliseconds slept after a stop without the backend's counter moving are added to both readings,
 * so tick count and performance counter advance together.
 */
#include "stop_aware_clock.h"

namespace vyn::cli {

namespace {

constexpr int64_t kMsPerSecond = 1000;

}  // namespace

uint32_t StopAwareClock::TickCount() {
  return next_.TickCount() + static_cast<uint32_t>(skipped_ms_.load());
}

void StopAwareClock::Sleep(uint32_t ms) {
  const int64_t before = next_.PerformanceCounter();
  next_.Sleep(ms);
  // A zero sleep adds nothing.
  if (ms != 0 && next_.PerformanceCounter() == before && stopped_()) skipped_ms_ += ms;
}

int64_t StopAwareClock::PerformanceCounter() {
  return next_.PerformanceCounter() +
         skipped_ms_.load() * next_.PerformanceFrequency() / kMsPerSecond;
}

}  // namespace vyn::cli

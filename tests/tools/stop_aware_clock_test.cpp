// The tool's clock after a stop signal: a wait the library makes on a clock
// that cannot move (the simulated clock at the end of its time) still ends,
// counting each sleep as taken; on a clock that moves nothing changes.
#include "tools/vynhw/stop_aware_clock.h"

#include <gtest/gtest.h>

#include "platform/os.h"
#include "serial/serial_timing.h"
#include "sim/terminal.h"

namespace vyn::test {
namespace {

bool Stopped() { return true; }

TEST(StopAwareClock, AfterAStopAWaitEndsEvenWhenTheClockCannotMove) {
  struct Case {
    const char* what;
    uint64_t start_ns;
    uint64_t moved_ns;  // what the terminal's own clock moved
  };
  const Case kCases[] = {
      {"the clock at its end", sim::kForever, 0},
      {"a clock that moves", 0, 4 * sim::kNsPerMs},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::Scenario scenario;
    scenario.start_time_ns = c.start_ns;
    sim::Terminal terminal(scenario);
    cli::StopAwareClock clock(*terminal.backend().clock, Stopped);
    platform::Backend backend = terminal.backend();
    backend.clock = &clock;
    platform::Install(&backend);
    const uint32_t start_tick = os::TickCount();
    const int64_t start_count = os::PerformanceCounter();
    os::Sleep(1);
    // Without it the wait below would never end.
    ASSERT_EQ(os::PerformanceCounter() - start_count, os::PerformanceFrequency() / 1000);
    PreciseWait(25);  // 2.5 ms: checks at 1, 2, 3 and 4 ms
    EXPECT_EQ(os::TickCount() - start_tick, 4u);
    EXPECT_EQ(terminal.now_ns() - c.start_ns, c.moved_ns);
    platform::Install(nullptr);
  }
}

}  // namespace
}  // namespace vyn::test

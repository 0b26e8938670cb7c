// The timers of vynhw-engine's real-time wire, at chosen times: the engine
// model's replies and speed changes rest on their order.
#include "tools/vynhw-engine/timer_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn::engine_tool {
namespace {

TEST(TimerQueue, RunsDueTimersByTimeThenByScheduling) {
  TimerQueue timers;
  std::string ran;
  timers.Schedule(300, [&] { ran += "c"; });
  timers.Schedule(100, [&] { ran += "a"; });
  const TimerQueue::TimerId cancelled = timers.Schedule(200, [&] { ran += "x"; });
  timers.Schedule(200, [&] { ran += "b"; });
  EXPECT_EQ(timers.NextDueNs(), 100u);

  timers.Cancel(cancelled);
  timers.RunDue(250);
  EXPECT_EQ(ran, "ab");
  EXPECT_EQ(timers.NextDueNs(), 300u);
  timers.RunDue(300);
  EXPECT_EQ(ran, "abc");
  EXPECT_TRUE(timers.empty());
  EXPECT_EQ(timers.NextDueNs(), std::nullopt);
}

TEST(TimerQueue, TimersScheduledWhileRunningWaitForTheNextRound) {
  TimerQueue timers;
  int runs = 0;
  TimerQueue::TimerId later = 0;
  const TimerQueue::TimerId first = timers.Schedule(10, [&] {
    ++runs;
    timers.Schedule(10, [&] { ++runs; });  // already due
    timers.Cancel(later);                  // cancelled by an earlier timer of the same round
  });
  later = timers.Schedule(10, [&] { runs += 100; });

  timers.RunDue(10);
  EXPECT_EQ(runs, 1);
  timers.Cancel(first);  // ran already: ignored
  timers.RunDue(10);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(timers.empty());
}

}  // namespace
}  // namespace vyn::engine_tool

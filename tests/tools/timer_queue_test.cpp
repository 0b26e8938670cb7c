// The timers of vynhw-engine's real-time wire, at chosen times: the engine
// model's replies and speed changes rest on their order.
#include "tools/vynhw-engine/timer_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vyn::engine_tool {
namespace {

// A timer's action kept by the test, handed to the queue as a plain callback.
struct Action {
  std::function<void()> body;
  engine::TimerCallback callback() {
    return {[](void* self) { static_cast<Action*>(self)->body(); }, this};
  }
};

TEST(TimerQueue, RunsDueTimersByTimeThenByScheduling) {
  TimerQueue timers;
  std::string ran;
  Action a{[&] { ran += "a"; }};
  Action b{[&] { ran += "b"; }};
  Action c{[&] { ran += "c"; }};
  Action x{[&] { ran += "x"; }};
  timers.Schedule(300, c.callback());
  timers.Schedule(100, a.callback());
  const TimerQueue::TimerId cancelled = timers.Schedule(200, x.callback());
  timers.Schedule(200, b.callback());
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
  Action again{[&] { ++runs; }};
  Action first_action{[&] {
    ++runs;
    timers.Schedule(10, again.callback());  // already due
    timers.Cancel(later);                   // cancelled by an earlier timer of the same round
  }};
  Action later_action{[&] { runs += 100; }};
  const TimerQueue::TimerId first = timers.Schedule(10, first_action.callback());
  later = timers.Schedule(10, later_action.callback());

  timers.RunDue(10);
  EXPECT_EQ(runs, 1);
  timers.Cancel(first);  // ran already: ignored
  timers.RunDue(10);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(timers.empty());
}

}  // namespace
}  // namespace vyn::engine_tool

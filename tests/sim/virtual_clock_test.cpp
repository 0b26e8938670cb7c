// The virtual clock runs events in (time, place) order whatever order they
// were queued in, skips what was cancelled, and runs a series as the events
// it stands for.
#include "sim/virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vyn::test {
namespace {

using sim::VirtualClock;

TEST(VirtualClockTest, RunsEventsInTimeAndPlaceOrderAndSkipsTheCancelled) {
  VirtualClock clock;
  std::vector<std::pair<uint64_t, int>> ran;
  std::vector<std::pair<uint64_t, int>> expected;
  std::vector<uint64_t> ids;
  // Times out of order, many equal, from a small generator.
  uint32_t seed = 12345;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245 + 12345;
    const uint64_t at = (seed >> 16) % 37;
    ids.push_back(clock.Schedule(at, [&ran, &clock, i] { ran.push_back({clock.now_ns(), i}); }));
    if (i % 7 != 3) expected.push_back({at, i});
  }
  for (int i = 3; i < 200; i += 7) clock.Cancel(ids[static_cast<size_t>(i)]);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  clock.AdvanceTo(100);
  EXPECT_EQ(ran, expected);
  EXPECT_TRUE(clock.idle());
  EXPECT_EQ(clock.now_ns(), 100u);
}

using Entries = std::vector<std::pair<uint64_t, char>>;

struct Note {
  VirtualClock* clock;
  Entries* entries;
  char name;
  static void Run(void* context) {
    auto* note = static_cast<Note*>(context);
    note->entries->push_back({note->clock->now_ns(), note->name});
  }
};

TEST(VirtualClockTest, ASeriesRunsEachOfItsEventsInItsOwnPlace) {
  VirtualClock clock;
  Entries entries;
  Note series{&clock, &entries, 's'};
  Note before{&clock, &entries, 'b'};
  Note after{&clock, &entries, 'a'};
  const uint64_t before_place = clock.Reserve();
  const uint64_t series_place = clock.Reserve(3);  // at 10, 20 and 30
  const uint64_t after_place = clock.Reserve();
  // Queued in another order than their places.
  clock.ScheduleReserved(20, after_place, {Note::Run, &after});
  clock.ScheduleReservedSeries(10, series_place, 10, 3, {Note::Run, &series});
  clock.ScheduleReserved(20, before_place, {Note::Run, &before});
  const uint64_t cancelled = clock.ScheduleAfter(20, [&] { entries.push_back({0, 'x'}); });
  clock.Cancel(cancelled);

  clock.AdvanceTo(25);
  EXPECT_EQ(entries, (Entries{{10, 's'}, {20, 'b'}, {20, 's'}, {20, 'a'}}));
  clock.AdvanceTo(100);
  EXPECT_EQ(entries.back(), (std::pair<uint64_t, char>{30, 's'}));
  EXPECT_EQ(entries.size(), 5u) << "the cancelled event did not run";
  EXPECT_TRUE(clock.idle());
}

// Time near its end: a wait or an event later than the end comes at the end,
// never wrapped round into the past (where a wait would never end).
TEST(VirtualClockTest, NearTheEndOfTimeWaitsAndEventsStopAtTheEnd) {
  constexpr uint64_t kEnd = sim::kForever;
  VirtualClock clock(kEnd - 5);
  Entries entries;
  Note series{&clock, &entries, 's'};
  clock.ScheduleReservedSeries(kEnd - 3, clock.Reserve(3), 10, 3, {Note::Run, &series});
  clock.ScheduleAfter(10, [&] { entries.push_back({clock.now_ns(), 'a'}); });
  clock.AdvanceBy(10);
  EXPECT_EQ(clock.now_ns(), kEnd);
  EXPECT_EQ(entries, (Entries{{kEnd - 3, 's'}, {kEnd, 's'}, {kEnd, 's'}, {kEnd, 'a'}}));
  EXPECT_TRUE(clock.idle());
  clock.AdvanceBy(1);
  EXPECT_EQ(clock.now_ns(), kEnd);
}

}  // namespace
}  // namespace vyn::test

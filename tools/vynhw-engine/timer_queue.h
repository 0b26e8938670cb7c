// Timers on CLOCK_MONOTONIC for the engine model's real-time wire: ordered
// by (due time, scheduling order), run from the wire's loop, never from
// within Schedule.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "sim/engine/engine_wire.h"

namespace vyn::engine_tool {

// Nanoseconds on CLOCK_MONOTONIC.
uint64_t MonotonicNs();

class TimerQueue {
 public:
  using TimerId = uint64_t;

  // Ids are never 0.
  TimerId Schedule(uint64_t due_ns, engine::TimerCallback callback);
  // A timer that ran, or was never scheduled, is ignored.
  void Cancel(TimerId id);
  // Runs the timers that are due at `now_ns`, earliest first. Timers they
  // schedule wait for the next call, so one call always ends.
  void RunDue(uint64_t now_ns);
  std::optional<uint64_t> NextDueNs() const;
  bool empty() const { return timers_.empty(); }

 private:
  using Key = std::pair<uint64_t, TimerId>;  // due, id
  std::map<Key, engine::TimerCallback> timers_;
  std::unordered_map<TimerId, uint64_t> due_of_;
  TimerId next_id_ = 1;
};

}  // namespace vyn::engine_tool

// Simulated time. Nothing moves it but the waits of whoever runs on the
// simulated terminal: a wait jumps to the next scheduled event, runs it, and
// so on until the wait is over. Events run in (time, sequence) order, so a
// run is repeatable for the same calls.
//
// Not thread-safe on its own: the terminal holds its lock around every use.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace vyn::sim {

inline constexpr uint64_t kNsPerUs = 1000;
inline constexpr uint64_t kNsPerMs = 1000 * 1000;
inline constexpr uint64_t kNsPerSecond = 1000 * 1000 * 1000;
inline constexpr uint64_t kForever = UINT64_MAX;

class VirtualClock {
 public:
  using Action = std::function<void()>;

  explicit VirtualClock(uint64_t start_ns = 0) : now_ns_(start_ns) {}

  uint64_t now_ns() const { return now_ns_; }

  // Runs `action` when time reaches `at_ns` (at once on the next advance when
  // that is already past). Returns an id for Cancel.
  uint64_t Schedule(uint64_t at_ns, Action action);
  uint64_t ScheduleAfter(uint64_t delay_ns, Action action) {
    return Schedule(now_ns_ + delay_ns, std::move(action));
  }
  void Cancel(uint64_t id);

  // Runs every event due up to `to_ns`, then sets the time to `to_ns`.
  void AdvanceTo(uint64_t to_ns);
  void AdvanceBy(uint64_t delay_ns) { AdvanceTo(now_ns_ + delay_ns); }

  // Runs events in order until `done` holds or the next event lies beyond
  // `deadline_ns`; the time is then the deadline, or the time of the event
  // after which `done` held. With kForever and nothing left to run, returns
  // false without moving time: such a wait would never end.
  bool AdvanceUntil(uint64_t deadline_ns, const std::function<bool()>& done);

  // Runs the events due now, without moving time.
  void RunDue() { AdvanceTo(now_ns_); }

  bool idle() const { return events_.empty(); }

 private:
  bool RunNextDue(uint64_t limit_ns);

  uint64_t now_ns_;
  uint64_t next_sequence_ = 1;
  // Keyed by (time, sequence): equal times run in scheduling order.
  std::map<std::pair<uint64_t, uint64_t>, Action> events_;
};

}  // namespace vyn::sim

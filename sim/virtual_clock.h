// Simulated time. Nothing moves it but the waits of whoever runs on the
// simulated terminal: a wait jumps to the next scheduled event, runs it, and
// so on until the wait is over. Events run in (time, sequence) order, so a
// run is repeatable for the same calls.
//
// Events sit in a binary heap in one vector and their actions in a pool of
// slots that are reused, so a steady run schedules without allocating; an
// event with a callback of its own has no action to keep at all. The
// serial line's byte arrivals use Reserve and ScheduleReserved: a byte takes
// its place in the order when it is handed to the line, but its event is
// queued only when the byte before it has arrived. A run of such events is
// one series: one heap entry that moves on to the next as each runs.
//
// Not thread-safe on its own: the terminal holds its lock around every use.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace vyn::sim {

inline constexpr uint64_t kNsPerUs = 1000;
inline constexpr uint64_t kNsPerMs = 1000 * 1000;
inline constexpr uint64_t kNsPerSecond = 1000 * 1000 * 1000;
inline constexpr uint64_t kForever = UINT64_MAX;

class VirtualClock {
 public:
  using Action = std::function<void()>;
  // An action without storage of its own: a function and what it works on.
  struct Callback {
    void (*run)(void* context);
    void* context;
  };

  explicit VirtualClock(uint64_t start_ns = 0) : now_ns_(start_ns) {}

  uint64_t now_ns() const { return now_ns_; }

  // Runs `action` when time reaches `at_ns` (at once on the next advance when
  // that is already past). Returns an id for Cancel.
  uint64_t Schedule(uint64_t at_ns, Action action);
  uint64_t ScheduleAfter(uint64_t delay_ns, Action action) {
    return Schedule(Later(now_ns_, delay_ns), std::move(action));
  }
  void Cancel(uint64_t id);

  // A place in the order of events at equal times, taken now, for an event
  // queued later with ScheduleReserved.
  uint64_t Reserve() { return next_sequence_++; }
  // `count` places in a row; returns the first.
  uint64_t Reserve(uint64_t count) {
    const uint64_t first = next_sequence_;
    next_sequence_ += count;
    return first;
  }
  void ScheduleReserved(uint64_t at_ns, uint64_t sequence, Callback callback);
  // `count` events of one callback, `interval_ns` apart from `at_ns` (not in
  // the past), in the places `sequence`, `sequence + 1`, ...: as if each were
  // queued with ScheduleReserved while the one before it runs.
  void ScheduleReservedSeries(uint64_t at_ns, uint64_t sequence, uint64_t interval_ns,
                              uint64_t count, Callback callback);

  // Runs every event due up to `to_ns`, then sets the time to `to_ns`.
  void AdvanceTo(uint64_t to_ns);
  void AdvanceBy(uint64_t delay_ns) { AdvanceTo(Later(now_ns_, delay_ns)); }

  // `at_ns` + `delay_ns`, or kForever past the end of time: a wait never
  // wraps round into the past.
  static uint64_t Later(uint64_t at_ns, uint64_t delay_ns) {
    return delay_ns > kForever - at_ns ? kForever : at_ns + delay_ns;
  }

  // Runs events in order until `done` holds or the next event lies beyond
  // `deadline_ns`; the time is then the deadline, or the time of the event
  // after which `done` held. With kForever and nothing left to run, returns
  // false without moving time: such a wait would never end.
  template <typename Done>
  bool AdvanceUntil(uint64_t deadline_ns, const Done& done) {
    if (done()) return true;
    while (Due(deadline_ns)) {
      RunNext();
      if (done()) return true;
    }
    if (deadline_ns == kForever) return false;
    if (deadline_ns > now_ns_) now_ns_ = deadline_ns;
    return done();
  }

  // Runs the events due now, without moving time.
  void RunDue() {
    while (Due(now_ns_)) RunNext();
  }

  bool idle() const { return count_ == 0; }

  // Called after every event that runs (nullptr: nobody), for a trace that
  // follows state the events change.
  void SetAfterEvent(Callback callback) { after_event_ = callback; }

 private:
  struct Event {
    uint64_t at_ns;
    uint64_t sequence;
    Callback callback;
    uint64_t interval_ns;  // to the next of its series
    uint64_t more;         // how many of its series follow it
  };
  // An action scheduled with Schedule, kept until it runs or is cancelled.
  struct Slot {
    VirtualClock* clock;
    Action action;
  };
  static bool Earlier(const Event& a, const Event& b) {
    return a.at_ns != b.at_ns ? a.at_ns < b.at_ns : a.sequence < b.sequence;
  }
  static void RunSlot(void* context);

  void Push(const Event& event);
  // Out of line: the heap grows only until it has held its largest load.
  [[gnu::noinline]] void Grow();
  // Takes the event at `index` of the heap out of it.
  void Remove(size_t index);
  // Puts `moving` in the heap's free place at `index`, moving it towards
  // the root, or towards the leaves, until the heap is in order again.
  void SiftUp(size_t index, const Event& moving);
  void SiftDown(size_t index, const Event& moving);
  bool Due(uint64_t limit_ns) const { return count_ != 0 && events_[0].at_ns <= limit_ns; }
  // Runs the earliest event.
  void RunNext();

  uint64_t now_ns_;
  uint64_t next_sequence_ = 1;
  // A min-heap on (time, sequence) in the first count_ places of events_:
  // equal times run in scheduling order.
  std::vector<Event> events_;
  size_t count_ = 0;
  // Slots never move, so that an event's callback can point at its own.
  std::deque<Slot> slots_;
  std::vector<Slot*> free_slots_;
  Callback after_event_{nullptr, nullptr};
};

}  // namespace vyn::sim

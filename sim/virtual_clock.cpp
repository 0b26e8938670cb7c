#include "virtual_clock.h"

#include <algorithm>

namespace vyn::sim {

void VirtualClock::SiftUp(size_t index, const Event& moving) {
  // Each parent later than `moving` moves down a level; `moving` takes the
  // place left.
  while (index > 0) {
    const size_t parent = (index - 1) / 2;
    if (!Earlier(moving, events_[parent])) break;
    events_[index] = events_[parent];
    index = parent;
  }
  events_[index] = moving;
}

void VirtualClock::SiftDown(size_t index, const Event& moving) {
  // The earlier child of each place later than `moving` moves up a level.
  while (true) {
    size_t child = 2 * index + 1;
    if (child >= count_) break;
    if (child + 1 < count_ && Earlier(events_[child + 1], events_[child])) ++child;
    if (!Earlier(events_[child], moving)) break;
    events_[index] = events_[child];
    index = child;
  }
  events_[index] = moving;
}

void VirtualClock::Grow() { events_.resize(events_.empty() ? 16 : 2 * events_.size()); }

void VirtualClock::Push(const Event& event) {
  if (count_ == events_.size()) Grow();
  SiftUp(count_++, event);
}

void VirtualClock::Remove(size_t index) {
  const size_t last = --count_;
  if (index == last) return;
  // The last event fills the place, and moves from there to where it belongs.
  const Event moving = events_[last];
  if (index > 0 && Earlier(moving, events_[(index - 1) / 2])) {
    SiftUp(index, moving);
  } else {
    SiftDown(index, moving);
  }
}

uint64_t VirtualClock::Schedule(uint64_t at_ns, Action action) {
  Slot* slot;
  if (free_slots_.empty()) {
    slot = &slots_.emplace_back(Slot{this, std::move(action)});
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
    slot->action = std::move(action);
  }
  const uint64_t id = Reserve();
  Push({std::max(at_ns, now_ns_), id, {RunSlot, slot}, 0, 0});
  return id;
}

void VirtualClock::ScheduleReserved(uint64_t at_ns, uint64_t sequence, Callback callback) {
  Push({std::max(at_ns, now_ns_), sequence, callback, 0, 0});
}

void VirtualClock::ScheduleReservedSeries(uint64_t at_ns, uint64_t sequence, uint64_t interval_ns,
                                          uint64_t count, Callback callback) {
  if (count == 0) return;
  Push({std::max(at_ns, now_ns_), sequence, callback, interval_ns, count - 1});
}

void VirtualClock::Cancel(uint64_t id) {
  for (size_t i = 0; i < count_; ++i) {
    const Event& event = events_[i];
    if (event.sequence != id) continue;
    if (event.callback.run == RunSlot) {
      auto* slot = static_cast<Slot*>(event.callback.context);
      slot->action = nullptr;
      free_slots_.push_back(slot);
    }
    Remove(i);
    return;
  }
}

void VirtualClock::RunSlot(void* context) {
  auto* slot = static_cast<Slot*>(context);
  // Freed only once the action is over: while it runs, what it schedules
  // takes another slot.
  slot->action();
  slot->action = nullptr;
  slot->clock->free_slots_.push_back(slot);
}

void VirtualClock::RunNext() {
  Event& next = events_[0];
  now_ns_ = next.at_ns;
  const Callback callback = next.callback;
  if (next.more == 0) {
    Remove(0);
  } else {
    // The next of its series takes its place, at once: the callback may
    // wait for it.
    next.at_ns = Later(next.at_ns, next.interval_ns);
    ++next.sequence;
    --next.more;
    if (count_ > 1) SiftDown(0, Event(next));
  }
  callback.run(callback.context);
  if (after_event_.run != nullptr) after_event_.run(after_event_.context);
}

void VirtualClock::AdvanceTo(uint64_t to_ns) {
  while (Due(to_ns)) RunNext();
  if (to_ns > now_ns_) now_ns_ = to_ns;
}

}  // namespace vyn::sim

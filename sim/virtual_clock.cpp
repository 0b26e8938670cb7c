#include "virtual_clock.h"

#include <algorithm>

namespace vyn::sim {

void VirtualClock::Push(const Event& event) {
  events_.push_back(event);
  std::push_heap(events_.begin(), events_.end(), Later);
}

uint64_t VirtualClock::Schedule(uint64_t at_ns, Action action) {
  uint32_t slot;
  if (free_slots_.empty()) {
    slot = static_cast<uint32_t>(actions_.size());
    actions_.push_back(std::move(action));
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
    actions_[slot] = std::move(action);
  }
  const uint64_t id = Reserve();
  Push({std::max(at_ns, now_ns_), id, {RunSlot, this}, slot});
  return id;
}

void VirtualClock::ScheduleReserved(uint64_t at_ns, uint64_t sequence, Callback callback) {
  Push({std::max(at_ns, now_ns_), sequence, callback, kNoSlot});
}

void VirtualClock::Cancel(uint64_t id) {
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->sequence != id) continue;
    if (it->slot != kNoSlot) {
      actions_[it->slot] = nullptr;
      free_slots_.push_back(it->slot);
    }
    events_.erase(it);
    std::make_heap(events_.begin(), events_.end(), Later);
    return;
  }
}

void VirtualClock::RunSlot(void* context) {
  auto* clock = static_cast<VirtualClock*>(context);
  const uint32_t slot = clock->running_slot_;
  // Moved out first: the action may schedule, which may reuse its slot.
  Action action = std::move(clock->actions_[slot]);
  clock->actions_[slot] = nullptr;
  clock->free_slots_.push_back(slot);
  action();
}

bool VirtualClock::RunNextDue(uint64_t limit_ns) {
  if (events_.empty() || events_.front().at_ns > limit_ns) return false;
  std::pop_heap(events_.begin(), events_.end(), Later);
  const Event event = events_.back();
  events_.pop_back();
  now_ns_ = event.at_ns;
  running_slot_ = event.slot;
  event.callback.run(event.callback.context);
  if (after_event_.run != nullptr) after_event_.run(after_event_.context);
  return true;
}

void VirtualClock::AdvanceTo(uint64_t to_ns) {
  while (RunNextDue(to_ns)) {
  }
  if (to_ns > now_ns_) now_ns_ = to_ns;
}

}  // namespace vyn::sim

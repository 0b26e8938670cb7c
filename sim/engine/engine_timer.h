// The engine's timers, each with one fixed action, on its wire: a single
// timer (pending at most once at a time) and a queue of items that each wait
// for a timer of their own. Neither allocates once it has held its largest
// load; destroying one cancels what it has pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine_wire.h"

namespace vyn::engine {

// Runs `Method` of its owner, once per start.
template <typename Owner, void (Owner::*Method)()>
class EngineTimer {
 public:
  EngineTimer(EngineWire& wire, Owner* owner) : wire_(wire), owner_(owner) {}
  ~EngineTimer() { Stop(); }
  EngineTimer(const EngineTimer&) = delete;
  EngineTimer& operator=(const EngineTimer&) = delete;

  // Runs the action once, `delay_ns` from now; a pending run is given up.
  void Start(uint64_t delay_ns) {
    Stop();
    id_ = wire_.Schedule(delay_ns, {Fire, this});
  }
  void Stop() {
    if (id_ != 0) wire_.Cancel(std::exchange(id_, 0));
  }
  bool pending() const { return id_ != 0; }

 private:
  // Not pending any more while the action runs, which may start it again.
  static void Fire(void* context) {
    auto* timer = static_cast<EngineTimer*>(context);
    timer->id_ = 0;
    (timer->owner_->*Method)();
  }

  EngineWire& wire_;
  Owner* const owner_;
  EngineWire::TimerId id_ = 0;
};

// Items that wait for their time, oldest first, each timed no earlier than
// the one before it, so that their timers run in the order they were
// queued: each run hands the action the oldest item. The slots keep their
// room, and the buffers inside items, for the items that come after.
template <typename Owner, typename Item, void (Owner::*Action)(Item& item)>
class TimedQueue {
 public:
  TimedQueue(EngineWire& wire, Owner* owner) : wire_(wire), owner_(owner) {}
  ~TimedQueue() { Clear(); }
  TimedQueue(const TimedQueue&) = delete;
  TimedQueue& operator=(const TimedQueue&) = delete;

  // A new item due `delay_ns` from now, for the caller to fill in before
  // the timer can run; it may hold what an earlier item left in its slot.
  Item& Push(uint64_t delay_ns) {
    if (size_ == slots_.size()) Grow();
    Slot& slot = slots_[Index(size_)];
    ++size_;
    slot.timer = wire_.Schedule(delay_ns, {Fire, this});
    return slot.item;
  }
  // Gives up every item and its timer.
  void Clear() {
    for (size_t i = 0; i < size_; ++i) wire_.Cancel(slots_[Index(i)].timer);
    head_ = size_ = 0;
  }
  bool empty() const { return size_ == 0; }

 private:
  struct Slot {
    EngineWire::TimerId timer = 0;
    Item item{};
  };

  // Taken off the queue first (the action may clear it), the item stays in
  // its slot while the action runs: the action must not queue items of its
  // own queue, which could take or move the slot.
  static void Fire(void* context) {
    auto* queue = static_cast<TimedQueue*>(context);
    Item& oldest = queue->slots_[queue->head_].item;
    queue->head_ = queue->Index(1);
    --queue->size_;
    (queue->owner_->*Action)(oldest);
  }

  size_t Index(size_t offset) const {
    const size_t i = head_ + offset;
    return i < slots_.size() ? i : i - slots_.size();
  }
  void Grow() {
    std::vector<Slot> bigger(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    for (size_t i = 0; i < size_; ++i) bigger[i] = std::move(slots_[Index(i)]);
    slots_.swap(bigger);
    head_ = 0;
  }

  static constexpr size_t kFirstSlots = 8;

  EngineWire& wire_;
  Owner* const owner_;
  std::vector<Slot> slots_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace vyn::engine

/*
 * Keeps timers in a map ordered by due time and then id, with a second map from id to due time so
 * that a cancellation can rebuild the ordered key. Schedule, Cancel and RunDue change both maps
 * together, so an id is in one exactly when it is in the other.
 */
#include "timer_queue.h"

#include <time.h>

#include <vector>

namespace vyn::engine_tool {

uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

TimerQueue::TimerId TimerQueue::Schedule(uint64_t due_ns, engine::TimerCallback callback) {
  const TimerId id = next_id_++;
  timers_.emplace(Key{due_ns, id}, callback);
  due_of_.emplace(id, due_ns);
  return id;
}

void TimerQueue::Cancel(TimerId id) {
  const auto it = due_of_.find(id);
  if (it == due_of_.end()) return;
  timers_.erase(Key{it->second, id});
  due_of_.erase(it);
}

void TimerQueue::RunDue(uint64_t now_ns) {
  std::vector<Key> due;
  for (const auto& [key, action] : timers_) {
    if (key.first > now_ns) break;
    due.push_back(key);
  }
  for (const Key& key : due) {
    // An earlier action may have cancelled this one.
    const auto it = timers_.find(key);
    if (it == timers_.end()) continue;
    const engine::TimerCallback callback = it->second;
    // Both entries go before the callback runs, so a callback that cancels its own id finds
    // nothing, and one that schedules or cancels may change the maps freely.
    timers_.erase(it);
    due_of_.erase(key.second);
    callback.run(callback.context);
  }
}

std::optional<uint64_t> TimerQueue::NextDueNs() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

}  // namespace vyn::engine_tool

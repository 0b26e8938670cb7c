#include "virtual_clock.h"

namespace vyn::sim {

uint64_t VirtualClock::Schedule(uint64_t at_ns, Action action) {
  const uint64_t id = next_sequence_++;
  events_.emplace(std::make_pair(at_ns < now_ns_ ? now_ns_ : at_ns, id), std::move(action));
  return id;
}

void VirtualClock::Cancel(uint64_t id) {
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->first.second == id) {
      events_.erase(it);
      return;
    }
  }
}

bool VirtualClock::RunNextDue(uint64_t limit_ns) {
  if (events_.empty() || events_.begin()->first.first > limit_ns) return false;
  auto node = events_.extract(events_.begin());
  now_ns_ = node.key().first;
  node.mapped()();
  return true;
}

void VirtualClock::AdvanceTo(uint64_t to_ns) {
  while (RunNextDue(to_ns)) {
  }
  if (to_ns > now_ns_) now_ns_ = to_ns;
}

bool VirtualClock::AdvanceUntil(uint64_t deadline_ns, const std::function<bool()>& done) {
  if (done()) return true;
  while (RunNextDue(deadline_ns)) {
    if (done()) return true;
  }
  if (deadline_ns == kForever) return false;
  if (deadline_ns > now_ns_) now_ns_ = deadline_ns;
  return done();
}

}  // namespace vyn::sim

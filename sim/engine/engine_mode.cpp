#include "engine_mode.h"

#include <algorithm>
#include <utility>

namespace vyn::engine {

namespace {
constexpr uint64_t kShortestTickNs = 1'000'000;
}  // namespace

void PacketTicker::Run(bool run, uint64_t interval_ns, std::function<bool()> tick) {
  if (!run) {
    host_.StopModeTimer(std::exchange(timer_, 0));
    return;
  }
  if (timer_ != 0) return;
  // A zero interval would report again at the same instant for ever.
  interval_ns_ = std::max(interval_ns, kShortestTickNs);
  tick_ = std::move(tick);
  Schedule();
}

void PacketTicker::Schedule() {
  timer_ = host_.StartModeTimer(interval_ns_, [this] {
    timer_ = 0;
    if (tick_()) Schedule();
  });
}

}  // namespace vyn::engine

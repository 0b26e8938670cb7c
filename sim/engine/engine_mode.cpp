#include "engine_mode.h"

#include <utility>

namespace vyn::engine {

void PacketTicker::Run(bool run, uint64_t interval_ns, std::function<bool()> tick) {
  if (!run) {
    host_.StopModeTimer(std::exchange(timer_, 0));
    return;
  }
  if (timer_ != 0) return;
  interval_ns_ = interval_ns;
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

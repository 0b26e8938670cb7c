#include "engine_mode.h"

#include <algorithm>

namespace vyn::engine {

namespace {
constexpr uint64_t kShortestTickNs = 1'000'000;
}  // namespace

void PacketTicker::Run(bool run, uint64_t interval_ns) {
  if (!run) {
    timer_.Stop();
    return;
  }
  if (timer_.pending()) return;
  // A zero interval would report again at the same instant for ever.
  interval_ns_ = std::max(interval_ns, kShortestTickNs);
  timer_.Start(interval_ns_);
}

void PacketTicker::OnTimer() {
  if (tick_(context_)) timer_.Start(interval_ns_);
}

}  // namespace vyn::engine

// Marks the simulated terminal's code on a thread's stack, so that tools and
// tests can tell what the simulator costs from what the driver does.
#pragma once

#include "platform/fast_thread_local.h"

namespace vyn::sim {

class SimulatorScope {
 public:
  SimulatorScope() { ++depth_; }
  ~SimulatorScope() { --depth_; }
  SimulatorScope(const SimulatorScope&) = delete;
  SimulatorScope& operator=(const SimulatorScope&) = delete;

  static bool active() { return depth_ > 0; }

 private:
  VYN_FAST_TLS static inline thread_local int depth_ = 0;
};

}  // namespace vyn::sim

// The Win32 backend's diagnostics. It keeps no failure notes: a tool learns
// what failed from the driver's results and the system's error numbers. A
// session recording says what the [host] settings say of the port.
#pragma once

#include <chrono>
#include <vector>

#include "platform/host/host_settings.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32Diagnostics final : public Diagnostics {
 public:
  explicit Win32Diagnostics(const Settings& settings) : settings_(settings) {}
  std::vector<FailureNote> FailureNotes() override { return {}; }
  void ClearFailureNotes() override {}
  Facts SessionFacts() override { return host::HostSessionFacts(settings_); }
  uint64_t NowNs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

 private:
  const Settings& settings_;
};

}  // namespace vyn::platform::win32

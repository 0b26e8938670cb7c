// The host backend's diagnostics: the failure notes its parts keep
// (failure_notes.h), what it finds out about a device (device_facts.h),
// who holds a terminal's lock (terminal_lock.h), and what a session
// recording says of it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostDiagnostics final : public Diagnostics {
 public:
  explicit HostDiagnostics(const Settings& settings) : settings_(settings) {}
  std::vector<FailureNote> FailureNotes() override;
  void ClearFailureNotes() override;
  Facts SessionFacts() override;
  uint64_t NowNs() override;
  DeviceFacts LookAtDevice(const std::string& path) override;
  std::string TerminalHolder(const std::string& folder) override;

 private:
  const Settings& settings_;
};

}  // namespace vyn::platform::host

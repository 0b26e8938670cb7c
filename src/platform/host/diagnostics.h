// The host backend's diagnostics: the failure notes its parts keep
// (failure_notes.h), what it finds out about a device (device_facts.h) and
// who holds a terminal's lock (terminal_lock.h).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vyn::platform::host {

class HostDiagnostics final : public Diagnostics {
 public:
  std::vector<FailureNote> FailureNotes() override;
  void ClearFailureNotes() override;
  DeviceFacts LookAtDevice(const std::string& path) override;
  std::string TerminalHolder(const std::string& folder) override;
};

}  // namespace vyn::platform::host

/*
 * Answers the diagnostics interface by forwarding to the host backend's free functions and keeps
 * no results of its own; the settings it refers to must outlive it.
 */
#include "platform/host/diagnostics.h"

#include "platform/host/clock.h"
#include "platform/host/device_facts.h"
#include "platform/host/failure_notes.h"
#include "platform/host/host_settings.h"
#include "platform/host/terminal_lock.h"

namespace vyn::platform::host {

// The host:: prefix is needed here and below: unqualified, the name would find the member itself
// and recurse without end.
std::vector<FailureNote> HostDiagnostics::FailureNotes() { return host::FailureNotes(); }

void HostDiagnostics::ClearFailureNotes() { host::ClearFailureNotes(); }

Diagnostics::Facts HostDiagnostics::SessionFacts() { return HostSessionFacts(settings_); }

uint64_t HostDiagnostics::NowNs() { return static_cast<uint64_t>(MonotonicNs()); }

DeviceFacts HostDiagnostics::LookAtDevice(const std::string& path) {
  return host::LookAtDevice(path);
}

std::string HostDiagnostics::TerminalHolder(const std::string& folder) {
  return host::TerminalHolder(folder);
}

}  // namespace vyn::platform::host

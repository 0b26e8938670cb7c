#include "platform/host/diagnostics.h"

#include "platform/host/failure_notes.h"

namespace vyn::platform::host {

std::vector<FailureNote> HostDiagnostics::FailureNotes() { return host::FailureNotes(); }

void HostDiagnostics::ClearFailureNotes() { host::ClearFailureNotes(); }

}  // namespace vyn::platform::host

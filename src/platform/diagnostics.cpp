#include "platform/diagnostics.h"

#include "platform/platform.h"

namespace vyn::platform {

namespace {

// A backend made by hand (a test's) may have no diagnostics.
Diagnostics* InstalledDiagnostics() { return Current().diagnostics; }

}  // namespace

std::vector<FailureNote> FailureNotes() {
  Diagnostics* diagnostics = InstalledDiagnostics();
  return diagnostics != nullptr ? diagnostics->FailureNotes() : std::vector<FailureNote>{};
}

void ClearFailureNotes() {
  if (Diagnostics* diagnostics = InstalledDiagnostics()) diagnostics->ClearFailureNotes();
}

}  // namespace vyn::platform

#include "platform/diagnostics.h"

#include "platform/platform.h"
#include "platform/session_recording.h"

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

namespace vyn::platform {

bool StartRecording(const std::string& path, std::string* error) {
  Diagnostics* diagnostics = InstalledDiagnostics();
  if (diagnostics == nullptr) {
    *error = "this backend cannot record a session";
    return false;
  }
  return StartSessionRecording(path, *diagnostics, error);
}

void StopRecording() { StopSessionRecording(); }

}  // namespace vyn::platform

/*
 * Forwards questions about failures, devices and terminals to the Diagnostics object of the
 * installed backend, and gives a neutral answer when that backend has none: an empty list, a
 * default DeviceFacts or an empty string. The pointer is looked up anew on each call and not kept.
 * Starting a recording is stricter: it hands the same object to the session recording, and without
 * one it fails with a message.
 */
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

// The fallback has kind kUnknown and accessible false, so DeviceReady() is false for it.
DeviceFacts LookAtDevice(const std::string& path) {
  Diagnostics* diagnostics = InstalledDiagnostics();
  return diagnostics != nullptr ? diagnostics->LookAtDevice(path) : DeviceFacts{};
}

std::string TerminalHolder(const std::string& folder) {
  Diagnostics* diagnostics = InstalledDiagnostics();
  return diagnostics != nullptr ? diagnostics->TerminalHolder(folder) : std::string();
}

const char* DeviceKindText(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kUnknown:
      return "of a kind this backend cannot tell";
    case DeviceKind::kMissing:
      return "missing";
    case DeviceKind::kNotADevice:
      return "not a device";
    case DeviceKind::kPseudoTerminal:
      return "a pseudo-terminal";
    case DeviceKind::kUsbAdapter:
      return "a USB serial adapter";
    case DeviceKind::kUsbModem:
      return "a USB modem-class port";
    case DeviceKind::kSerialPort:
      return "a serial port of this machine";
    case DeviceKind::kOtherDevice:
      return "a device of another kind";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn about a newly added kind.
  return "";
}

}  // namespace vyn::platform

namespace vyn::platform {

// `error` must point to a string, since it is written without a check.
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

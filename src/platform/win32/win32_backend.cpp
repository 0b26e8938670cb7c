/*
 * Builds the Win32 backend and hands it out through the native factory functions. One Backend
 * table points at the members of a Win32Backend, so the table is valid only as long as that
 * object. ProcessBackend shares a single lazily made instance, while MakeBackend gives the caller
 * one to own.
 */
#include "platform/win32/win32_backend.h"

#include "platform/host/host_settings.h"
#include "platform/native.h"
#include "platform/session_recording.h"

namespace vyn::platform::win32 {

// settings_ is declared first, so it is filled before the members that are built from it.
// Recording starts last, once diagnostics_ exists and the table is complete.
Win32Backend::Win32Backend(Settings settings)
    : settings_(std::move(settings)),
      serial_(settings_),
      files_(settings_),
      debug_(settings_),
      system_(settings_),
      libraries_(settings_),
      io_(settings_),
      devices_(settings_),
      diagnostics_(settings_) {
  backend_.clock = &clock_;
  backend_.serial = &serial_;
  backend_.files = &files_;
  backend_.registry = &registry_;
  backend_.threads = &threads_;
  backend_.debug = &debug_;
  backend_.system = &system_;
  backend_.libraries = &libraries_;
  backend_.io = &io_;
  backend_.devices = &devices_;
  backend_.diagnostics = &diagnostics_;
  host::StartRecordingFromSettings(settings_, diagnostics_);
}

// Runs before any member is destroyed, so diagnostics_ is still alive while its recording stops.
Win32Backend::~Win32Backend() { StopSessionRecordingOf(diagnostics_); }

Win32Backend& ProcessWin32() {
  static Win32Backend* const backend = new Win32Backend(ProcessSettings());
  return *backend;
}

}  // namespace vyn::platform::win32

namespace vyn::platform::native {

const Backend& ProcessBackend() { return win32::ProcessWin32().backend(); }

std::unique_ptr<Clock> MakeClock() { return std::make_unique<win32::Win32Clock>(); }

std::unique_ptr<DebugOutput> MakeDebugOutput(const Settings& settings) {
  return std::make_unique<win32::Win32DebugOutput>(settings);
}

std::unique_ptr<NativeBackend> MakeBackend(Settings settings) {
  return std::make_unique<win32::Win32Backend>(std::move(settings));
}

// Builds a temporary Win32IoSpace just to ask which folder these settings lead to.
std::string MemoryFolder(const Settings& settings) {
  return win32::Win32IoSpace(settings).folder();
}

std::unique_ptr<IoSpace> MakeWindowFiles(const std::string& folder) {
  return std::make_unique<win32::Win32IoSpace>(folder, "");
}

}  // namespace vyn::platform::native

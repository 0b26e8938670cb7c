/*
 * Builds the host platform as one object and publishes it as a table of pointers to its parts. The
 * parts are constructed from the object's own settings, so settings_ must stay the first member.
 * The registry is loaded next, then the table is filled, and recording starts last, when the parts
 * are in place.
 */
#include "platform/host/host_backend.h"

#include <utility>

#include "platform/host/host_settings.h"
#include "platform/session_recording.h"
#include "platform/std_threads.h"

namespace vyn::platform::host {

HostBackend::HostBackend(Settings settings)
    : settings_(std::move(settings)),
      serial_(settings_),
      files_(settings_),
      debug_(settings_),
      system_(settings_),
      libraries_(settings_),
      io_(settings_, WindowUse::kDrive),
      devices_(settings_),
      diagnostics_(settings_) {
  registry_.Load(settings_);
  backend_.clock = &clock_;
  backend_.serial = &serial_;
  backend_.files = &files_;
  backend_.registry = &registry_;
  backend_.threads = &ProcessThreads();
  backend_.debug = &debug_;
  backend_.system = &system_;
  backend_.libraries = &libraries_;
  backend_.io = &io_;
  backend_.devices = &devices_;
  backend_.diagnostics = &diagnostics_;
  host::StartRecordingFromSettings(settings_, diagnostics_);
}

// Stops the recording while diagnostics_, with which it was started, still exists; the members are
// destroyed only after this body.
HostBackend::~HostBackend() { StopSessionRecordingOf(diagnostics_); }

void HostBackend::Install() const { platform::Install(&backend_); }

HostBackend& ProcessHost() {
  static HostBackend* const host = new HostBackend(ProcessSettings());
  return *host;
}

}  // namespace vyn::platform::host

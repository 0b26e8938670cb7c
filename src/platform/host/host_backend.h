// The host backend: the library on a Linux machine, with a scan engine on a
// real serial device (a USB serial adapter, a board's UART) and the
// terminal's other resources stood in for by files, shared memory, the
// settings file and, where a setting names them, real devices. Chosen with
// "backend = host" in the settings file; docs/host-backend.md describes every
// setting.
#pragma once

#include <utility>

#include "platform/host/clock.h"
#include "platform/host/debug_output.h"
#include "platform/host/devices.h"
#include "platform/host/diagnostics.h"
#include "platform/host/files.h"
#include "platform/host/io_space.h"
#include "platform/host/libraries.h"
#include "platform/host/serial_ports.h"
#include "platform/host/system.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostBackend final : public native::NativeBackend {
 public:
  explicit HostBackend(Settings settings);
  ~HostBackend() override;
  HostBackend(const HostBackend&) = delete;
  HostBackend& operator=(const HostBackend&) = delete;

  const Backend& backend() const override { return backend_; }
  // Makes this backend the process's platform until another is installed.
  void Install() const;

  // Window messages the library posts (the firmware download's progress) go
  // to these listeners, on the posting thread. An id, or 0 when the small
  // list is full.
  int AddMessageListener(MessageListener listener) {
    return system_.AddMessageListener(std::move(listener));
  }
  void RemoveMessageListener(int id) { system_.RemoveMessageListener(id); }

  const Settings& settings() const { return settings_; }
  HostIoSpace& io() { return io_; }
  HostFiles& files() { return files_; }

 private:
  const Settings settings_;
  HostClock clock_;
  HostSerialPorts serial_;
  HostFiles files_;
  RegistryStore registry_;
  HostDebugOutput debug_;
  HostSystem system_;
  HostLibraries libraries_;
  HostIoSpace io_;
  HostDevices devices_;
  HostDiagnostics diagnostics_;
  Backend backend_;
};

// The process's host backend, made on first use from the process's settings
// and kept until the process ends (never destroyed, since the driver's
// workers may use it to the very end).
HostBackend& ProcessHost();

}  // namespace vyn::platform::host

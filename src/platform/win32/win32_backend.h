// The Win32 backend: the library on a Windows machine, with the scan engine on
// a COM port and the terminal's other resources given by Windows itself (the
// registry, debugger output, window messages, message boxes, DLLs, device
// drivers) or stood in for by files and named file mappings. It reads the
// same [host] settings as the host backend on Linux and is chosen the same
// way, "backend = host"; docs/windows.md lists the settings.
#pragma once

#include <utility>

#include "platform/native.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/win32/clock.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/devices.h"
#include "platform/win32/diagnostics.h"
#include "platform/win32/files.h"
#include "platform/win32/io_space.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/serial_ports.h"
#include "platform/win32/system.h"
#include "platform/win32/threads.h"

namespace vyn::platform::win32 {

class Win32Backend final : public native::NativeBackend {
 public:
  explicit Win32Backend(Settings settings);
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  const Backend& backend() const override { return backend_; }
  void Install() const { platform::Install(&backend_); }
  const Settings& settings() const { return settings_; }

 private:
  const Settings settings_;
  Win32Clock clock_;
  Win32SerialPorts serial_;
  Win32Files files_;
  Win32Registry registry_;
  Win32Threads threads_;
  Win32DebugOutput debug_;
  Win32System system_;
  Win32Libraries libraries_;
  Win32IoSpace io_;
  Win32Devices devices_;
  Win32Diagnostics diagnostics_;
  Backend backend_;
};

// The process's Win32 backend, made on first use from the process's settings
// and never destroyed, since the driver's workers may use it to the very end.
Win32Backend& ProcessWin32();

}  // namespace vyn::platform::win32

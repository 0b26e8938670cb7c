// The backend of the operating system the library is built for: the host
// backend on Linux, the Win32 backend on Windows. The build compiles exactly
// one of them; the backend choice and the simulated terminal reach it only
// through these calls. Either one is chosen with "backend = host" and reads
// the [host] section of the settings.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::native {

inline constexpr const char* kBackendName = "host";

// The process's native backend, made from the process's settings on first use.
const Backend& ProcessBackend();

// The system's clock, and its debugger output as `settings` choose it, for
// a process whose settings name no usable backend (refused_backend.h).
std::unique_ptr<Clock> MakeClock();
std::unique_ptr<DebugOutput> MakeDebugOutput(const Settings& settings);

// A native backend of one's own, with every part it owns.
class NativeBackend {
 public:
  virtual ~NativeBackend() = default;
  virtual const Backend& backend() const = 0;
};

// A native backend made from `settings` rather than the process's: for a
// program that adds its own to them (a port named on its command line). The
// driver's workers use the backend to their end: keep it past LSCHwDeinit.
std::unique_ptr<NativeBackend> MakeBackend(Settings settings);

// Where the native backend made from `settings` keeps the windows' files
// (memory.folder, or its default).
std::string MemoryFolder(const Settings& settings);

// Shared RAM windows kept in `folder`, so that they outlive the process and
// another process can map them.
std::unique_ptr<IoSpace> MakeWindowFiles(const std::string& folder);

}  // namespace vyn::platform::native

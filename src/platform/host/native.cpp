/*
 * Supplies the native platform's factories from the host classes, so callers see only the
 * interfaces. ProcessBackend returns the one shared backend, while each Make function builds a new
 * object that the caller owns.
 */
#include "platform/native.h"

#include <utility>

#include "platform/host/host_backend.h"
#include "platform/host/host_settings.h"

namespace vyn::platform::native {

const Backend& ProcessBackend() { return host::ProcessHost().backend(); }

std::unique_ptr<Clock> MakeClock() { return std::make_unique<host::HostClock>(); }

std::unique_ptr<DebugOutput> MakeDebugOutput(const Settings& settings) {
  return std::make_unique<host::HostDebugOutput>(settings);
}

std::unique_ptr<NativeBackend> MakeBackend(Settings settings) {
  return std::make_unique<host::HostBackend>(std::move(settings));
}

std::string MemoryFolder(const Settings& settings) {
  return host::HostPath(settings, "memory.folder", host::kDefaultMemoryFolder);
}

std::unique_ptr<IoSpace> MakeWindowFiles(const std::string& folder) {
  Settings settings;
  // HostIoSpace copies the folder, so these settings may end with the call. Its default use is
  // watching, so these windows take no terminal lock.
  settings.Set("host.memory.folder", folder);
  return std::make_unique<host::HostIoSpace>(settings);
}

}  // namespace vyn::platform::native

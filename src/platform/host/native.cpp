#include "platform/native.h"

#include "platform/host/host_backend.h"

namespace vyn::platform::native {

const Backend& ProcessBackend() { return host::ProcessHost().backend(); }

std::unique_ptr<Clock> MakeClock() { return std::make_unique<host::HostClock>(); }

std::unique_ptr<DebugOutput> MakeDebugOutput(const Settings& settings) {
  return std::make_unique<host::HostDebugOutput>(settings);
}

std::unique_ptr<IoSpace> MakeWindowFiles(const std::string& folder) {
  Settings settings;
  settings.Set("host.memory.folder", folder);
  return std::make_unique<host::HostIoSpace>(settings);
}

}  // namespace vyn::platform::native

/*
 * Opens the device that a setting puts in place of a terminal driver name and sends I/O control
 * requests to it. Open goes from name to setting to host path to descriptor, and the handle table
 * then keeps the record; IoControl looks that record up for each request, and Close takes it out.
 */
#include "platform/host/devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

namespace {

constexpr NamedResource kDevices[] = {
    {"QDX1:", "control.device"},
};

}  // namespace

struct HostDevices::OpenDevice {
  explicit OpenDevice(int descriptor) : fd(descriptor) {}
  // Runs when the last shared_ptr goes, so a Close during another thread's ioctl() leaves the
  // descriptor open until that request returns.
  ~OpenDevice() { ::close(fd); }
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;
  const int fd;
};

Handle HostDevices::Open(const char* name) {
  const char* setting = SettingFor(kDevices, name);
  // An unlisted name and an absent or empty setting both give an empty path, so both end as
  // ENOENT.
  const std::string path = setting == nullptr ? "" : HostPath(settings_, setting, "");
  if (path.empty()) {
    Fail(ENOENT);
    return kInvalidHandle;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    FailFromErrno();
    return kInvalidHandle;
  }
  return devices_.Add(std::make_shared<OpenDevice>(fd));
}

bool HostDevices::IoControl(Handle device, uint32_t code, const void* input, uint32_t, void*,
                            uint32_t, uint32_t* bytes_returned) {
  // No later step changes it, so the caller reads 0 after success as well as after failure.
  if (bytes_returned != nullptr) *bytes_returned = 0;
  std::shared_ptr<OpenDevice> open = devices_.Find(device);
  if (open == nullptr) return Fail(EBADF);
  // The device reads the input record through the pointer; the record's size
  // is part of the request's definition, as on the terminal.
  return ioctl(open->fd, static_cast<unsigned long>(code), const_cast<void*>(input)) >= 0 ||
         FailFromErrno();
}

bool HostDevices::Close(Handle device) { return devices_.Remove(device) != nullptr || Fail(EBADF); }

}  // namespace vyn::platform::host

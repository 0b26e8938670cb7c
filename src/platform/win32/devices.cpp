/*
 * Opens a device by its terminal name, by way of a table that leads to a setting holding the
 * Windows path. Handles are the Windows ones cast to the library's type, so nothing is tracked
 * here and the caller must close what it opens.
 */
#include "platform/win32/devices.h"

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

constexpr host::NamedResource kDevices[] = {
    {"QDX1:", "control.device"},
};

HANDLE ToHandle(Handle device) { return reinterpret_cast<HANDLE>(device); }

}  // namespace

Handle Win32Devices::Open(const char* name) {
  const char* setting = host::SettingFor(kDevices, name);
  const std::string path =
      setting == nullptr ? "" : host::HostSetting(settings_, setting).value_or("");
  // An unlisted name and a missing or empty setting end alike, as a file that was not found.
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return kInvalidHandle;
  }
  // Share mode 0 makes a second open fail until this handle is closed.
  HANDLE device = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return device == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<Handle>(device);
}

bool Win32Devices::IoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                             void* output, uint32_t output_bytes, uint32_t* bytes_returned) {
  // Windows requires a place for the count when no OVERLAPPED is given, so a local takes it and
  // the caller may pass null.
  DWORD returned = 0;
  const bool ok = DeviceIoControl(ToHandle(device), code, const_cast<void*>(input), input_bytes,
                                  output, output_bytes, &returned, nullptr) != FALSE;
  if (bytes_returned != nullptr) *bytes_returned = returned;
  return ok;
}

bool Win32Devices::Close(Handle device) { return CloseHandle(ToHandle(device)) != FALSE; }

}  // namespace vyn::platform::win32

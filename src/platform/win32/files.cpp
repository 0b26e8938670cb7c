/*
 * Keeps terminal files below one configured folder: names are translated first, then opened, and
 * the Windows handle itself is passed back for seeking, writing and closing. To append, call
 * SeekToEnd before Write, since an opened file starts at position 0.
 */
#include "platform/win32/files.h"

#include <filesystem>

#include "platform/host/host_settings.h"
#include "platform/terminal_path.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {
HANDLE ToHandle(Handle file) { return reinterpret_cast<HANDLE>(file); }
}  // namespace

Win32Files::Win32Files(const Settings& settings)
    : folder_(host::HostSetting(settings, "files.folder").value_or(".")) {}

std::string Win32Files::WindowsPathOf(const char* name) const {
  // Windows also takes '/' as a separator and ':' after a drive letter, so neither may appear
  // within a part.
  return PathBelow(folder_, name, '\\', "/:");
}

Handle Win32Files::OpenAlways(const char* name) {
  const std::string path = WindowsPathOf(name);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return kInvalidHandle;
  }
  const std::wstring wide = Wide(path);
  // A folder that could not be made shows up as the failure of the open below.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(wide).parent_path(), ignored);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<Handle>(file);
}

bool Win32Files::SeekToEnd(Handle file) {
  return SetFilePointerEx(ToHandle(file), LARGE_INTEGER{}, nullptr, FILE_END) != FALSE;
}

bool Win32Files::Write(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  DWORD done = 0;
  const bool ok = WriteFile(ToHandle(file), bytes, count, &done, nullptr) != FALSE;
  *written = done;
  return ok;
}

bool Win32Files::Close(Handle file) { return CloseHandle(ToHandle(file)) != FALSE; }

}  // namespace vyn::platform::win32

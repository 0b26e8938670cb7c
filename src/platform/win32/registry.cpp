/*
 * Reads registry values through handles that are the HKEYs themselves, so nothing is kept between
 * calls. Names are widened on the way in, and status codes are folded into three results on the
 * way out.
 */
#include "platform/win32/registry.h"

#include <vector>

#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

HKEY ToKey(Handle key) { return reinterpret_cast<HKEY>(key); }

// Any other failure, such as a denied access, also comes out as kNotFound.
RegistryResult ResultOf(LONG status) {
  if (status == ERROR_SUCCESS) return RegistryResult::kOk;
  return status == ERROR_MORE_DATA ? RegistryResult::kMoreData : RegistryResult::kNotFound;
}

}  // namespace

Handle Win32Registry::OpenKey(const char* path) {
  HKEY key = nullptr;
  const LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) {
    // RegOpenKeyExW returns its error without setting the thread's last error, so it is stored
    // here for LastError().
    SetLastError(static_cast<DWORD>(status));
    return kNullHandle;
  }
  return reinterpret_cast<Handle>(key);
}

RegistryResult Win32Registry::QueryDword(Handle key, const char* name, uint32_t* value) {
  DWORD bytes = sizeof *value;
  return ResultOf(RegQueryValueExW(ToKey(key), Wide(name).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(value), &bytes));
}

RegistryResult Win32Registry::QueryString(Handle key, const char* name, char16_t* buffer,
                                          uint32_t buffer_bytes) {
  // Read into a copy first: the system may fill a buffer that is too small.
  const std::wstring value_name = Wide(name);
  DWORD bytes = 0;
  LONG status = RegQueryValueExW(ToKey(key), value_name.c_str(), nullptr, nullptr, nullptr, &bytes);
  if (status != ERROR_SUCCESS) return ResultOf(status);
  // A value that grows after this check makes the second read fail with kMoreData, still before
  // the caller's buffer is touched.
  if (bytes > buffer_bytes) return RegistryResult::kMoreData;
  std::vector<BYTE> copy(bytes);
  status = RegQueryValueExW(ToKey(key), value_name.c_str(), nullptr, nullptr, copy.data(), &bytes);
  if (status != ERROR_SUCCESS) return ResultOf(status);
  // The second read updated bytes, so a value that shrank in between is copied at its new length.
  std::copy(copy.begin(), copy.begin() + bytes, reinterpret_cast<BYTE*>(buffer));
  return RegistryResult::kOk;
}

void Win32Registry::CloseKey(Handle key) { RegCloseKey(ToKey(key)); }

}  // namespace vyn::platform::win32

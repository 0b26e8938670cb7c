// The registry on Windows: keys under HKEY_LOCAL_MACHINE opened for reading
// with RegOpenKeyExW, values read with RegQueryValueExW in whatever type they
// hold, as the driver does not examine the type.
#pragma once

#include "platform/platform.h"

namespace vyn::platform::win32 {

class Win32Registry final : public Registry {
 public:
  Handle OpenKey(const char* path) override;
  RegistryResult QueryDword(Handle key, const char* name, uint32_t* value) override;
  // A string that does not fit leaves the buffer untouched.
  RegistryResult QueryString(Handle key, const char* name, char16_t* buffer,
                             uint32_t buffer_bytes) override;
  void CloseKey(Handle key) override;
};

}  // namespace vyn::platform::win32

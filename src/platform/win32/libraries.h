// The terminal's libraries on Windows, loaded with LoadLibraryW: "eeprom.dll"
// is the DLL named by eeprom.library, or eeprom.dll itself, found the way
// Windows finds DLLs, without that setting.
#pragma once

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32Libraries final : public Libraries {
 public:
  explicit Win32Libraries(const Settings& settings) : settings_(settings) {}

  Handle Load(const char* file_name) override;
  void* GetProcAddress(Handle library, const char* name) override;
  bool Free(Handle library) override;

 private:
  const Settings& settings_;
};

}  // namespace vyn::platform::win32

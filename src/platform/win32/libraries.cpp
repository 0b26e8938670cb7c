/*
 * Turns a library name into a module handle: a listed name is first looked up in the settings, and
 * the resulting path goes to LoadLibraryW. The handle is the HMODULE itself, so symbol lookup and
 * release only cast it back.
 */
#include "platform/win32/libraries.h"

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

constexpr host::NamedResource kLibraries[] = {
    {"eeprom.dll", "eeprom.library"},
};

HMODULE ToModule(Handle library) { return reinterpret_cast<HMODULE>(library); }

}  // namespace

Handle Win32Libraries::Load(const char* file_name) {
  const char* setting = host::SettingFor(kLibraries, file_name);
  // An absent setting and an empty one both fall back to the file name as given.
  std::string path = setting == nullptr ? "" : host::HostSetting(settings_, setting).value_or("");
  if (path.empty()) path = file_name;
  return reinterpret_cast<Handle>(LoadLibraryW(Wide(path).c_str()));
}

void* Win32Libraries::GetProcAddress(Handle library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(ToModule(library), name));
}

bool Win32Libraries::Free(Handle library) { return FreeLibrary(ToModule(library)) != FALSE; }

}  // namespace vyn::platform::win32

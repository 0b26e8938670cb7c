/*
 * Loads the shared library that a setting puts in place of a terminal library name, and looks up
 * its functions. Load adds the dlopen() handle to loaded_, and GetProcAddress and Free accept only
 * handles found there. mutex_ guards that set but is not held during the dl calls.
 */
#include "platform/host/libraries.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/failure_notes.h"
#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

namespace {

constexpr NamedResource kLibraries[] = {
    {"eeprom.dll", "eeprom.library"},
};

}  // namespace

Handle HostLibraries::Load(const char* file_name) {
  const char* setting = SettingFor(kLibraries, file_name);
  const std::string path = setting == nullptr ? "" : HostPath(settings_, setting, "");
  if (path.empty()) {
    // The note names the full key to set, such as host.eeprom.library; for a name not in the table
    // it carries the file name after "host." instead.
    NoteFailure(FailedStep::kLibraryLoad, std::string("host.") + (setting ? setting : file_name),
                ENOENT, "not set");
    Fail(ENOENT);
    return kNullHandle;
  }
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror() clears its message when read, so the text is fetched once and used for both
    // reports.
    const char* reason = dlerror();
    std::fprintf(stderr, "vynhw: cannot load %s for %s: %s\n", path.c_str(), file_name, reason);
    NoteFailure(FailedStep::kLibraryLoad, path, 0, reason != nullptr ? reason : "");
    Fail(ENOENT);
    return kNullHandle;
  }
  const auto handle = reinterpret_cast<Handle>(library);
  std::lock_guard lock(mutex_);
  loaded_.insert(handle);
  return handle;
}

bool HostLibraries::Loaded(Handle library) {
  std::lock_guard lock(mutex_);
  return loaded_.count(library) != 0;
}

void* HostLibraries::GetProcAddress(Handle library, const char* name) {
  // Passing dlsym() a pointer that dlopen() did not return is undefined, so a stale or foreign
  // handle is stopped here.
  if (!Loaded(library)) {
    Fail(EBADF);
    return nullptr;
  }
  void* address = dlsym(reinterpret_cast<void*>(library), name);
  if (address == nullptr) Fail(ENOENT);
  return address;
}

bool HostLibraries::Free(Handle library) {
  {
    std::lock_guard lock(mutex_);
    auto it = loaded_.find(library);
    if (it == loaded_.end()) return Fail(EBADF);
    // Erased under the lock before dlclose(), so when two threads free the same handle only one
    // goes on and the other gets EBADF.
    loaded_.erase(it);
  }
  return dlclose(reinterpret_cast<void*>(library)) == 0 || Fail(EINVAL);
}

}  // namespace vyn::platform::host

// The terminal's libraries on the host: a library the driver loads by its
// terminal file name is the shared object a setting names, loaded with
// dlopen(); "eeprom.dll" is eeprom.library. A name without a setting, or an
// object that does not load, fails (the reason of the latter is printed on
// standard error, since dlopen() has no errno).
#pragma once

#include <mutex>
#include <set>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostLibraries final : public Libraries {
 public:
  explicit HostLibraries(const Settings& settings) : settings_(settings) {}

  Handle Load(const char* file_name) override;
  void* GetProcAddress(Handle library, const char* name) override;
  bool Free(Handle library) override;

 private:
  bool Loaded(Handle library);

  const Settings& settings_;
  std::mutex mutex_;
  std::multiset<Handle> loaded_;  // dlopen() counts repeated loads; so do we
};

}  // namespace vyn::platform::host

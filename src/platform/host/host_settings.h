// The host backend's settings: every key lives in the section [host] of the
// settings file ("serial.COM3" is looked up as "host.serial.COM3"); the
// registry is the section [registry]. docs/host-backend.md lists them all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

std::optional<std::string> HostSetting(const Settings& settings, std::string_view name);
// True for yes, true, on and 1 (any case); false when absent or otherwise.
bool HostFlag(const Settings& settings, std::string_view name);
// A path setting, relative ones taken relative to the settings file;
// `fallback` when the setting is absent or empty.
std::string HostPath(const Settings& settings, std::string_view name, std::string_view fallback);

// What a session recording on a native backend begins with: the backend,
// the engine's port device and whether CTS is assumed.
Diagnostics::Facts HostSessionFacts(const Settings& settings);

// Starts the session recording that `record` names, if it does, for the
// backend whose diagnostics these are; a file that cannot be written gets a
// line on standard error, and the library runs unrecorded.
void StartRecordingFromSettings(const Settings& settings, Diagnostics& backend);

// Which host setting says what stands for a resource the driver opens by its
// terminal name ("QDX1:", "eeprom.dll").
struct NamedResource {
  const char* terminal_name;
  const char* setting;
};

// The setting for `name` (compared without regard to case), or nullptr.
const char* SettingFor(const NamedResource* table, size_t count, const char* name);
template <size_t N>
const char* SettingFor(const NamedResource (&table)[N], const char* name) {
  return SettingFor(table, N, name);
}

}  // namespace vyn::platform::host

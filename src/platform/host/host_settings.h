// The host backend's settings: every key lives in the section [host] of the
// settings file ("serial.COM3" is looked up as "host.serial.COM3"); the
// registry is the section [registry]. docs/host-backend.md lists them all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace vyn::platform::host {

std::optional<std::string> HostSetting(const Settings& settings, std::string_view name);
// True for yes, true, on and 1 (any case); false when absent or otherwise.
bool HostFlag(const Settings& settings, std::string_view name);
// A path setting, relative ones taken relative to the settings file;
// `fallback` when the setting is absent or empty.
std::string HostPath(const Settings& settings, std::string_view name, std::string_view fallback);

}  // namespace vyn::platform::host

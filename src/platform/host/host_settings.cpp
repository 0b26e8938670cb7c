/*
 * Looks up host settings by putting the section prefix before the name, and turns the text found
 * into flags, paths and session facts. The other functions that read settings here go through
 * HostSetting, so the prefix is added in one place.
 */
#include "platform/host/host_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/session_recording.h"
#include "platform/text.h"

namespace vyn::platform::host {

namespace {

constexpr std::string_view kHostSection = "host.";
constexpr std::string_view kTrueWords[] = {"yes", "true", "on", "1"};

}  // namespace

std::optional<std::string> HostSetting(const Settings& settings, std::string_view name) {
  std::string key(kHostSection);
  key.append(name);
  return settings.Get(key);
}

bool HostFlag(const Settings& settings, std::string_view name) {
  std::string value = HostSetting(settings, name).value_or("");
  // Folding first lets "On" match "on". The unsigned char parameter matters because tolower() is
  // undefined for negative values other than EOF.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kTrueWords), std::end(kTrueWords), value) != std::end(kTrueWords);
}

std::string HostPath(const Settings& settings, std::string_view name, std::string_view fallback) {
  const std::string value = HostSetting(settings, name).value_or("");
  // Only a value from the settings is resolved against the settings file; the fallback is returned
  // exactly as given.
  return value.empty() ? std::string(fallback) : settings.ResolvePath(value);
}

Diagnostics::Facts HostSessionFacts(const Settings& settings) {
  return {
      {"backend", "host"},
      {"port", HostSetting(settings, "serial.COM3").value_or("none")},
      {"assume-cts", HostFlag(settings, "serial.assume_cts") ? "yes" : "no"},
  };
}

void StartRecordingFromSettings(const Settings& settings, Diagnostics& backend) {
  const std::string path = HostPath(settings, "record", "");
  // An absent and an empty setting both arrive as an empty path, which means that no recording was
  // asked for.
  if (path.empty()) return;
  std::string error;
  if (!StartSessionRecording(path, backend, &error)) {
    std::fprintf(stderr, "vynhw: no session recording: %s\n", error.c_str());
  }
}

const char* SettingFor(const NamedResource* table, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i) {
    // The first match wins, so a later entry whose name differs only in case is never reached.
    if (FoldCase(table[i].terminal_name) == FoldCase(name)) return table[i].setting;
  }
  return nullptr;
}

}  // namespace vyn::platform::host

#include "platform/settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace vyn::platform {

Settings Settings::Parse(std::string_view text, std::vector<std::string>* errors) {
  Settings settings;
  std::string section;
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = TrimSpace(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = std::string(TrimSpace(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || TrimSpace(line.substr(0, equals)).empty()) {
      if (errors != nullptr) {
        errors->push_back("line " + std::to_string(line_number) + ": expected key = value");
      }
      continue;
    }
    const std::string key =
        (section.empty() ? "" : section + ".") + std::string(TrimSpace(line.substr(0, equals)));
    const std::string_view written = TrimSpace(line.substr(equals + 1));
    settings.Add(key, Unquote(written), written);
  }
  return settings;
}

Settings Settings::Load(const std::string& path, std::vector<std::string>* errors) {
  const std::optional<std::string> text = ReadTextFile(path);
  if (!text) {
    if (errors != nullptr) errors->push_back("cannot read " + path);
    Settings empty;
    empty.source_ = path;
    return empty;
  }
  Settings settings = Parse(*text, errors);
  settings.source_ = path;
  return settings;
}

std::optional<std::string> Settings::Get(std::string_view key) const {
  const std::string folded = FoldCase(key);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->first == folded) return it->second;
  }
  return std::nullopt;
}

std::string Settings::GetOr(std::string_view key, std::string_view fallback) const {
  std::optional<std::string> value = Get(key);
  return value ? *value : std::string(fallback);
}

std::vector<Settings::Entry> Settings::Section(std::string_view section) const {
  return Collect(section, false);
}

std::vector<Settings::Entry> Settings::SectionAsWritten(std::string_view section) const {
  return Collect(section, true);
}

std::vector<Settings::Entry> Settings::Collect(std::string_view section, bool as_written) const {
  const std::string prefix = FoldCase(section) + ".";
  std::vector<Entry> out;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first.compare(0, prefix.size(), prefix) == 0) {
      out.emplace_back(original_case_[i].first.substr(prefix.size()),
                       as_written ? original_case_[i].second : entries_[i].second);
    }
  }
  return out;
}

void Settings::Set(std::string_view key, std::string_view value) { Add(key, value, value); }

void Settings::Add(std::string_view key, std::string_view value, std::string_view written) {
  entries_.emplace_back(FoldCase(key), std::string(value));
  original_case_.emplace_back(std::string(key), std::string(written));
}

std::string Settings::ResolvePath(const std::string& value) const {
  if (value.empty() || value.front() == '/' || source_.empty()) return value;
  const size_t slash = source_.rfind('/');
  return slash == std::string::npos ? value : source_.substr(0, slash + 1) + value;
}

const Settings& ProcessSettings() {
  static const Settings settings = [] {
    std::vector<std::string> errors;
    const char* path = std::getenv(kSettingsEnvironmentVariable);
    Settings loaded = path != nullptr && *path != '\0' ? Settings::Load(path, &errors) : Settings();
    for (const std::string& error : errors) {
      std::fprintf(stderr, "vynhw: settings %s: %s\n", path, error.c_str());
    }
    if (const char* backend = std::getenv(kBackendEnvironmentVariable); backend && *backend) {
      loaded.Set("backend", backend);
    }
    return loaded;
  }();
  return settings;
}

}  // namespace vyn::platform

#include "platform/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/line_format.h"
#include "platform/settings_keys.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace vyn::platform {

Settings Settings::Parse(std::string_view text, std::vector<std::string>* errors) {
  return Parse(text, "", errors);
}

Settings Settings::Parse(std::string_view text, const std::string& origin,
                         std::vector<std::string>* errors) {
  // The origin is stored as the source, because ResolvePath later takes relative values from that
  // file's folder.
  Settings settings;
  settings.source_ = origin;
  std::string section;
  bool section_known = true;
  auto report = [&](int number, const std::string& message) {
    if (errors != nullptr) errors->push_back(LineError(origin, number, message));
  };
  ReadFormatLines(text, [&](const FormatLine& line) {
    switch (line.kind) {
      case FormatLine::Kind::kMalformed:
        report(line.number, line.problem);
        if (line.header) {
          // No key of the table has this section name, so a key after the broken header cannot
          // pass for one of the previous section: scenario is stored as "[.scenario", not
          // "sim.scenario". Clearing section_known also keeps those entries from being reported
          // one by one.
          section = "[";  // what follows a broken header is not applied
          section_known = false;
        }
        return;
      case FormatLine::Kind::kSection: {
        // Folded because the key table is compared exactly and holds lower-case names; [SIM] and
        // [sim] are one section.
        section = FoldCase(line.section);
        const std::string problem = CheckSettingsSection(section);
        section_known = problem.empty();
        if (!section_known) report(line.number, problem);
        return;
      }
      case FormatLine::Kind::kEntry:
        break;
    }
    const std::string key = FoldCase(line.key);
    const std::string_view value = Unquote(line.value);
    // The keys of an unknown section were reported with their section.
    if (const std::string problem = CheckSettingsEntry(section, key, value);
        section_known && !problem.empty()) {
      report(line.number, problem);
    }
    // An entry is stored even after a problem was reported: ProcessSettingsLoaded looks a bad
    // backend up again to name its line. The key keeps its written case here, and Add folds its
    // own copy. Under [host], Prompts = "yes" is stored as host.prompts with yes, and as
    // host.Prompts with the quotes kept.
    settings.Add((section.empty() ? "" : section + ".") + std::string(line.key), value, line.value,
                 line.number);
  });
  return settings;
}

Settings Settings::Load(const std::string& path, std::vector<std::string>* errors) {
  std::string error;
  const std::optional<std::string> text = ReadLimitedFile(path, kTextFileLimit, &error);
  if (!text) {
    if (errors != nullptr) errors->push_back(error);
    Settings empty;
    // The path stays known even without content, and the flag tells an unreadable file from an
    // empty one.
    empty.source_ = path;
    empty.unreadable_ = true;
    return empty;
  }
  return Parse(*text, path, errors);
}

// Searches from the end, so the last of several equal keys holds the value. The index is signed so
// that the loop can end below 0, and an empty list starts at -1 and gives -1 at once.
std::ptrdiff_t Settings::Find(std::string_view key) const {
  const std::string folded = FoldCase(key);
  for (auto i = static_cast<std::ptrdiff_t>(entries_.size()) - 1; i >= 0; --i) {
    if (entries_[static_cast<size_t>(i)].first == folded) return i;
  }
  return -1;
}

std::optional<std::string> Settings::Get(std::string_view key) const {
  const std::ptrdiff_t i = Find(key);
  if (i < 0) return std::nullopt;
  return entries_[static_cast<size_t>(i)].second;
}

int Settings::LineOf(std::string_view key) const {
  const std::ptrdiff_t i = Find(key);
  return i < 0 ? 0 : lines_[static_cast<size_t>(i)];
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

// Unlike Get, this returns duplicates too, each in its place. The prefix is matched on the folded
// key but cut from the written one; that works because folding changes no lengths. For "registry"
// the prefix is "registry.", 9 characters, so a section whose name merely starts the same way does
// not match.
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

void Settings::Set(std::string_view key, std::string_view value) { Add(key, value, value, 0); }

// The three lists must grow together, since one index from Find or Collect addresses them all.
void Settings::Add(std::string_view key, std::string_view value, std::string_view written,
                   int line) {
  entries_.emplace_back(FoldCase(key), std::string(value));
  original_case_.emplace_back(std::string(key), std::string(written));
  lines_.push_back(line);
}

std::string Settings::ResolvePath(const std::string& value) const {
  return PathFromFileFolder(source_, value, kNativePathStyle);
}

namespace {

// The cast matters: isalpha is undefined for negative char values, which bytes above 127 may be.
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

std::string PathFromFileFolder(std::string_view origin, std::string_view path, PathStyle style) {
  const bool windows = style == PathStyle::kWindows;
  const std::string_view separators = windows ? "\\/" : "/";
  const bool absolute = !path.empty() && (separators.find(path.front()) != std::string_view::npos ||
                                          (windows && HasDrive(path)));
  // The folder ends after the origin's last separator, or after its drive.
  size_t folder_end = origin.find_last_of(separators);
  // The position just past the folder, so the separator or drive colon stays in the result. Origin
  // "conf/s.conf" gives 5, and "engine.scn" becomes "conf/engine.scn"; on Windows "C:s.conf" gives
  // 2 and "C:engine.scn". 0 means the origin has no folder.
  folder_end = folder_end != std::string_view::npos ? folder_end + 1
               : windows && HasDrive(origin)        ? 2
                                                    : 0;
  if (path.empty() || absolute || folder_end == 0) return std::string(path);
  return std::string(origin.substr(0, folder_end)) + std::string(path);
}

namespace {

struct LoadedSettings {
  Settings settings;
  std::vector<std::string> errors;
  std::string refusal;
};

// The static is initialised once, even when several threads call first, so later changes to the
// environment have no effect and the problems are printed a single time.
const LoadedSettings& ProcessSettingsLoaded() {
  static const LoadedSettings loaded = [] {
    LoadedSettings out;
    const char* path = std::getenv(kSettingsEnvironmentVariable);
    if (path != nullptr && *path != '\0') {
      out.settings = Settings::Load(path, &out.errors);
      // Load adds its message whenever it marks the settings unreadable, so front() has an element
      // here.
      if (out.settings.unreadable()) out.refusal = out.errors.front();
    }
    const char* backend_variable = std::getenv(kBackendEnvironmentVariable);
    if (backend_variable != nullptr && *backend_variable != '\0') {
      // Must follow Load, which replaces the whole object. An empty variable counts as unset.
      out.settings.Set("backend", backend_variable);
    }
    if (const std::optional<std::string> backend = out.settings.Get("backend")) {
      const std::string problem = CheckSettingsEntry("", "backend", *backend);
      const int line = out.settings.LineOf("backend");
      // The file's own line was reported as it was read.
      if (!problem.empty() && line == 0) {
        out.errors.push_back(std::string(kBackendEnvironmentVariable) + ": " + problem);
      }
      if (!problem.empty() && out.refusal.empty()) {
        out.refusal =
            line == 0 ? out.errors.back() : LineError(out.settings.source(), line, problem);
      }
    }
    // Any other problem refuses them too: a line the library would have to
    // skip may be the one that matters (a misspelt serial.assume_cts costs a
    // bring-up its retries before it fails), so it says so at once instead.
    if (out.refusal.empty() && !out.errors.empty()) out.refusal = out.errors.front();
    for (const std::string& error : out.errors) std::fprintf(stderr, "vynhw: %s\n", error.c_str());
    return out;
  }();
  return loaded;
}

}  // namespace

const Settings& ProcessSettings() { return ProcessSettingsLoaded().settings; }

const std::vector<std::string>& ProcessSettingsErrors() { return ProcessSettingsLoaded().errors; }

const std::string& ProcessSettingsRefusal() { return ProcessSettingsLoaded().refusal; }

}  // namespace vyn::platform

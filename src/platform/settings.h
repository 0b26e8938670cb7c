// The process's settings: which backend the library runs on and how each
// backend is set up. They come from a plain text file named by the
// environment variable VYNHW_SETTINGS (no file: every default holds):
//
//   # comment
//   backend = sim              ; keys before any section have no prefix
//   [sim]
//   scenario = engine.scn      # looked up as "sim.scenario"
//   [registry]
//   Drivers\TALMO\Laser\PortLog = 2
//
// The lines follow platform/line_format.h (comments after a blank, quoted
// text keeps them). Keys compare without regard to case; values are trimmed,
// and one pair of surrounding double quotes is removed. Unknown sections and
// keys, and values a key does not take (settings_keys.cpp), are reported as
// "FILE:LINE: ..."; the environment variable VYNHW_BACKEND, when set,
// overrides "backend".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyn::platform {

inline constexpr const char* kSettingsEnvironmentVariable = "VYNHW_SETTINGS";
inline constexpr const char* kBackendEnvironmentVariable = "VYNHW_BACKEND";

class Settings {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Parses settings text. Lines that are neither blank, a comment, a section
  // header nor key = value are reported through `errors` and skipped; so are
  // unknown sections, keys and values, though their entries are kept.
  static Settings Parse(std::string_view text, std::vector<std::string>* errors = nullptr);
  // The same, with errors placed in `origin` ("FILE:LINE: ..."), which is
  // also where relative paths start.
  static Settings Parse(std::string_view text, const std::string& origin,
                        std::vector<std::string>* errors);
  // Reads a file (a regular file of at most 1 MiB); a file that cannot be
  // read gives empty settings, unreadable(), and an error.
  static Settings Load(const std::string& path, std::vector<std::string>* errors = nullptr);

  std::optional<std::string> Get(std::string_view key) const;
  std::string GetOr(std::string_view key, std::string_view fallback) const;
  // Every entry of a section, in file order, with the section prefix removed.
  std::vector<Entry> Section(std::string_view section) const;
  // Like Section, with each value as the file wrote it: surrounding quotes
  // kept, so that a reader can tell the string "5" from the number 5.
  std::vector<Entry> SectionAsWritten(std::string_view section) const;
  void Set(std::string_view key, std::string_view value);
  // The line of the file that gave the key its value; 0 when none did.
  int LineOf(std::string_view key) const;

  // A relative path in a value is taken relative to the settings file, by
  // the path rules of the system the library runs on.
  std::string ResolvePath(const std::string& value) const;
  const std::string& source() const { return source_; }
  // Whether Load found no file it could read.
  bool unreadable() const { return unreadable_; }

 private:
  void Add(std::string_view key, std::string_view value, std::string_view written, int line);
  std::vector<Entry> Collect(std::string_view section, bool as_written) const;
  // The index of the entry that holds the key's value, or -1.
  std::ptrdiff_t Find(std::string_view key) const;

  std::vector<Entry> entries_;        // full keys, folded to lower case
  std::vector<Entry> original_case_;  // keys and values as written
  std::vector<int> lines_;            // where each was written; 0 for Set
  std::string source_;
  bool unreadable_ = false;
};

// How a system writes paths. POSIX: / separates, and a leading / makes a
// path absolute. Windows: \ and / separate; a drive (C:), a leading
// separator (the current drive's root) or \\ (a share) makes a path
// absolute as a value, and a file named with a drive alone (C:s.conf) lies
// in that drive's current folder.
enum class PathStyle : uint8_t { kPosix, kWindows };
#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// `path` as seen from the folder of the file `origin`: unchanged when it is
// absolute, or when `origin` has no folder.
std::string PathFromFileFolder(std::string_view origin, std::string_view path, PathStyle style);

// The settings of this process, read once from VYNHW_SETTINGS, with
// VYNHW_BACKEND applied. Problems in the file are printed on standard error.
const Settings& ProcessSettings();
// Those problems, "FILE:LINE: ..." each; a tool refuses to run with any.
const std::vector<std::string>& ProcessSettingsErrors();
// Why the library cannot run on them at all, or empty: the file named by
// VYNHW_SETTINGS cannot be read, the backend is not one the library has
// ("FILE:LINE: backend: expected sim or host, not 'hots'"), or else the
// first of the problems above. The library then runs on no backend
// (refused_backend.h) rather than on one set up otherwise than asked.
const std::string& ProcessSettingsRefusal();

}  // namespace vyn::platform

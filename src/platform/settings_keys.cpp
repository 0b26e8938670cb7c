/*
 * Holds the table of sections and keys a settings file may use, each key with a function that
 * checks its value. Both public checks read this one table, so a section is known exactly when
 * some row names it. Comparisons with the table are exact, which is why callers pass sections and
 * keys already folded.
 */
#include "platform/settings_keys.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "platform/text.h"

namespace vyn::platform {

namespace {

// Empty when the value is fine, or the message.
using CheckValue = std::string (*)(std::string_view value);

// The words must be given in lower case, since only the value is folded. The message quotes the
// value as written: "Maybe" for a flag gives "expected yes or no, not 'Maybe'".
std::string OneOf(std::string_view value, std::initializer_list<std::string_view> words,
                  const char* expected) {
  const std::string folded = FoldCase(value);
  for (const std::string_view word : words) {
    if (folded == word) return "";
  }
  return std::string("expected ") + expected + ", not '" + std::string(value) + "'";
}

std::string AnyValue(std::string_view) { return ""; }

std::string Backend(std::string_view value) { return OneOf(value, {"sim", "host"}, "sim or host"); }

std::string Flag(std::string_view value) {
  return OneOf(value, {"yes", "no", "true", "false", "on", "off", "1", "0"}, "yes or no");
}

std::string DebugOutput(std::string_view value) {
  constexpr std::string_view kFilePrefix = "file:";
  // The prefix is compared with case, and at least one character must follow it. A bare "file:"
  // falls through to the word list and is refused.
  if (value.substr(0, kFilePrefix.size()) == kFilePrefix && value.size() > kFilePrefix.size()) {
    return "";
  }
  return OneOf(value, {"stderr", "syslog"}, "stderr, syslog or file:PATH");
}

std::string DevMem(std::string_view value) {
  return OneOf(value, {"no", "yes-i-am-on-the-board"}, "no or yes-i-am-on-the-board");
}

struct KnownKey {
  const char* section;
  const char* name;  // lower case; "*" takes any key of the section
  bool prefix;       // the name is a prefix ("serial.com" for serial.COM3)
  CheckValue check;
};

// A new key needs a row here or it is reported as unknown. The row with the empty section stands
// for keys before any header and makes "" a known section.
constexpr KnownKey kKnownKeys[] = {
    {"", "backend", false, Backend},
    {"sim", "scenario", false, AnyValue},
    {"registry", "*", false, AnyValue},
    {"host", "serial.com", true, AnyValue},
    {"host", "serial.assume_cts", false, Flag},
    {"host", "debug.output", false, DebugOutput},
    {"host", "files.folder", false, AnyValue},
    {"host", "memory.folder", false, AnyValue},
    {"host", "io.dev_mem", false, DevMem},
    {"host", "control.device", false, AnyValue},
    {"host", "eeprom.library", false, AnyValue},
    {"host", "prompts", false, Flag},
    {"host", "record", false, AnyValue},
};

bool Matches(const KnownKey& known, std::string_view key) {
  const std::string_view name = known.name;
  if (name == "*") return true;
  // The key must be longer than the prefix: "serial.com3" matches, "serial.com" alone does not.
  if (known.prefix) return key.size() > name.size() && key.substr(0, name.size()) == name;
  return key == name;
}

}  // namespace

std::string CheckSettingsSection(std::string_view section) {
  const bool known = std::any_of(std::begin(kKnownKeys), std::end(kKnownKeys),
                                 [&](const KnownKey& k) { return section == k.section; });
  return known ? "" : "unknown section [" + std::string(section) + "]";
}

std::string CheckSettingsEntry(std::string_view section, std::string_view key,
                               std::string_view value) {
  // The first matching row decides, so a specific row placed after a "*" row of the same section
  // would not be reached.
  for (const KnownKey& known : kKnownKeys) {
    if (section != known.section || !Matches(known, key)) continue;
    const std::string problem = known.check(value);
    return problem.empty() ? "" : std::string(key) + ": " + problem;
  }
  return section.empty()
             ? "unknown key '" + std::string(key) + "' before any section"
             : "unknown key '" + std::string(key) + "' in [" + std::string(section) + "]";
}

}  // namespace vyn::platform

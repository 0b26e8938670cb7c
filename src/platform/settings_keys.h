// The keys a settings file may hold, per section, and which values each
// takes. A key that is not listed, or a value its key does not take, is an
// error of the file.
#pragma once

#include <string>
#include <string_view>

namespace vyn::platform {

// Empty when `section` (lower case, "" before any section) is known;
// otherwise why not.
std::string CheckSettingsSection(std::string_view section);
// Empty when `key` (lower case) of a known section takes `value` (unquoted);
// otherwise the message: "unknown key 'x' in [host]", "prompts: expected yes
// or no, not 'maybe'".
std::string CheckSettingsEntry(std::string_view section, std::string_view key,
                               std::string_view value);

}  // namespace vyn::platform

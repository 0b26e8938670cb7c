// The line format shared by the settings, scenario and configuration files:
//
//   # a comment            (# or ; at the start of a line or after a blank)
//   [section]
//   key = value            ; a comment after a value
//   key = "quoted # text"  (quoted text keeps # and ;)
//
// The reader only splits lines; what a section, key or value means is up to
// each format. A UTF-8 byte order mark before the first line is skipped, as
// editors on Windows write one. Errors are placed as "ORIGIN:LINE: ..."
// ("line N: ..." without an origin), and a key's own error as
// "ORIGIN:LINE: KEY: ...".
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace vyn::platform {

struct FormatLine {
  enum class Kind { kSection, kEntry, kMalformed };
  Kind kind = Kind::kMalformed;
  int number = 0;            // 1 for the first line
  std::string_view section;  // kSection: the name between the brackets, trimmed
  std::string_view key;      // kEntry: trimmed, case as written
  std::string_view value;    // kEntry: trimmed, quotes kept, comment removed
  const char* problem = "";  // kMalformed: what is wrong
  bool header = false;       // kMalformed: it began as a section header
};

// The text of a line without its comment: a '#' or ';' that starts the line
// or follows a blank, outside double quotes (where \" does not end them).
std::string_view WithoutComment(std::string_view line);

// Splits `text` into lines and calls visit(const FormatLine&) for each one
// that is not blank or a comment.
template <typename Visit>
void ReadFormatLines(std::string_view text, Visit&& visit);

// A line that trims to nothing is malformed: the reader skips blank lines.
FormatLine ClassifyLine(std::string_view line, int number);

// "ORIGIN:LINE: MESSAGE" ("line LINE: MESSAGE" without an origin), with the
// bytes of the message that do not print (a NUL, control characters) shown
// as \xHH: a key or value quoted in it then reads whole, as in the file.
std::string LineError(const std::string& origin, int number, std::string_view message);

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

template <typename Visit>
void ReadFormatLines(std::string_view text, Visit&& visit) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // Blank by the same rule that trims keys and values: a line of form
    // feeds or vertical tabs is blank too, and never reaches ClassifyLine.
    const std::string_view content = WithoutComment(line);
    if (!TrimSpace(content).empty()) visit(ClassifyLine(content, number));
  }
}

}  // namespace vyn::platform

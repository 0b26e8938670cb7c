/*
 * Cuts comments from lines, sorts the rest into sections, entries and malformed lines, and words
 * the errors about them. The string views in a FormatLine point into the caller's text, which must
 * outlive them.
 */
#include "platform/line_format.h"

#include "platform/text.h"

namespace vyn::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string LinePlace(const std::string& origin, int number) {
  return origin.empty() ? "line " + std::to_string(number) : origin + ":" + std::to_string(number);
}

}  // namespace

std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not close the quotes.
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if ((c == '#' || c == ';') && (i == 0 || IsBlank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

FormatLine ClassifyLine(std::string_view line, int number) {
  FormatLine out;
  out.number = number;
  line = TrimSpace(line);
  if (line.empty()) {
    out.problem = "expected key = value";
    return out;
  }
  if (line.front() == '[') {
    // A lone '[' fails here too, so the length minus 2 below cannot wrap.
    if (line.back() != ']') {
      out.problem = "a section header ends with ']'";
      out.header = true;
      return out;
    }
    out.kind = FormatLine::Kind::kSection;
    out.section = TrimSpace(line.substr(1, line.size() - 2));
    return out;
  }
  // The first '=' splits the line: "a = b = c" has the key "a" and the value "b = c".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || TrimSpace(line.substr(0, equals)).empty()) {
    out.problem = "expected key = value";
    return out;
  }
  out.kind = FormatLine::Kind::kEntry;
  out.key = TrimSpace(line.substr(0, equals));
  out.value = TrimSpace(line.substr(equals + 1));
  return out;
}

std::string LineError(const std::string& origin, int number, std::string_view message) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out = LinePlace(origin, number) + ": ";
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole. A tab, 0x09, becomes \x09.
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(c);
      continue;
    }
    out += "\\x";
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0xF]);
  }
  return out;
}

}  // namespace vyn::platform

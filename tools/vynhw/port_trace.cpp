/*
 * Sorts debugger output by its first characters: a line with a port log prefix is stamped with the
 * time and written to whichever of the log file and standard error is in use, and other text
 * passes straight on. The mutex covers only the writing, so passed-on text never waits for it.
 */
#include "port_trace.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line_pieces.h"

namespace vyn::cli {

namespace {

struct PortLogPrefix {
  std::string_view text;
  LineSide side;  // who sent the bytes of such a line
};

constexpr PortLogPrefix kPortLogPrefixes[] = {{"send:", LineSide::kHost},
                                              {"recv:", LineSide::kEngine}};

const PortLogPrefix* FindPrefix(std::string_view text) {
  for (const PortLogPrefix& prefix : kPortLogPrefixes) {
    // substr stops at the end of a shorter text, so an empty or cut-off line just fails to match.
    if (text.substr(0, prefix.text.size()) == prefix.text) return &prefix;
  }
  return nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The names of the line's pieces, or nothing when its bytes do not read as
// "%02X" each, one blank apart.
std::string Names(std::string_view hex, LineSide side) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < hex.size(); at += 3) {
    // "04 A3" is read at 0 and 3; a lone digit at the end voids the whole line.
    if (hex.size() - at < 2) return "";
    const int high = HexDigit(hex[at]);
    const int low = HexDigit(hex[at + 1]);
    if (high < 0 || low < 0 || (at + 2 < hex.size() && hex[at + 2] != ' ')) return "";
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return NameLine(bytes.data(), bytes.size(), side);
}

// The line without its "\r\n".
std::string_view Bare(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

PortTrace::~PortTrace() {
  if (log_ != nullptr) std::fclose(log_);
}

void PortTrace::Print(const char* text) {
  const PortLogPrefix* prefix = FindPrefix(text);
  if (prefix == nullptr) {
    next_.Print(text);
    return;
  }
  const std::string_view line = Bare(text);
  // Taken before the lock, so that waiting for another thread's line does not add to the time.
  const double ms = static_cast<double>(elapsed_ns_()) / 1e6;
  std::lock_guard lock(mutex_);
  if (log_ != nullptr) {
    // The view ends before the line break, not at a null, hence the explicit length.
    std::fprintf(log_, "%10.3f %.*s\n", ms, static_cast<int>(line.size()), line.data());
    std::fflush(log_);
  }
  if (to_stderr_) {
    const std::string names = Names(line.substr(prefix->text.size()), prefix->side);
    std::fprintf(stderr, "vynhw: %10.3f ms %.*s%s%s\n", ms, static_cast<int>(line.size()),
                 line.data(), names.empty() ? "" : "  ", names.c_str());
  }
}

}  // namespace vyn::cli

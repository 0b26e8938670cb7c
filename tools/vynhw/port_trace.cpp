/*
 * Picks the port's "send:" and "recv:" lines out of the debug output, stamps them with the
 * session's elapsed milliseconds and writes them to a log file, stderr or both. Other text passes
 * unchanged to next_.
 */
#include "port_trace.h"

#include <cstring>
#include <string_view>

namespace vyn::cli {

namespace {

constexpr std::string_view kPortLogPrefixes[] = {"send:", "recv:"};

bool IsPortLogLine(std::string_view text) {
  for (const std::string_view prefix : kPortLogPrefixes) {
    if (text.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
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
  if (!IsPortLogLine(text)) {
    next_.Print(text);
    return;
  }
  const std::string_view line = Bare(text);
  const double ms = static_cast<double>(elapsed_ns_()) / 1e6;
  // Keeps lines from different threads whole and in the same order in both outputs.
  std::lock_guard lock(mutex_);
  if (log_ != nullptr) {
    std::fprintf(log_, "%10.3f %.*s\n", ms, static_cast<int>(line.size()), line.data());
    // Flushed per line, so the log is complete up to the last exchange even if the process dies.
    std::fflush(log_);
  }
  if (to_stderr_) {
    std::fprintf(stderr, "vynhw: %10.3f ms %.*s\n", ms, static_cast<int>(line.size()), line.data());
  }
}

}  // namespace vyn::cli

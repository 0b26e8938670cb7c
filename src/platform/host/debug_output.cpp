/*
 * Writes debug text to stderr, a file or syslog, chosen once from the debug.output setting at
 * construction. An unknown choice, or a file that does not open, is reported on stderr, which then
 * stays the target. Print holds a mutex for the whole message, so threads sharing one object do
 * not mix their lines.
 */
#include "platform/host/debug_output.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host/host_settings.h"

namespace vyn::platform::host {

namespace {

constexpr std::string_view kFilePrefix = "file:";
constexpr const char* kSyslogIdentity = "vynhw";
constexpr mode_t kFileMode = 0644;

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A write may take only part of the text, so the loop goes on after the bytes taken. Any error
    // but an interrupting signal drops the rest without a report.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void SystemSyslogLine(int priority, std::string_view line) {
  // The explicit length is needed because Print trims the view without moving the zero, and the
  // fixed format keeps a percent sign in the text from being interpreted.
  syslog(priority, "%.*s", static_cast<int>(line.size()), line.data());
}

std::atomic<SyslogLine> g_syslog_line{SystemSyslogLine};

}  // namespace

SyslogLine SetSyslogLine(SyslogLine writer) {
  // Returns the previous writer, so a caller can put it back; nullptr restores the system one.
  return g_syslog_line.exchange(writer != nullptr ? writer : SystemSyslogLine);
}

HostDebugOutput::HostDebugOutput(const Settings& settings) {
  const std::string choice = HostSetting(settings, "debug.output").value_or("stderr");
  if (choice == "stderr") return;
  if (choice == "syslog") {
    // openlog may keep this pointer rather than a copy, so the identity must be a string that
    // outlives the call.
    openlog(kSyslogIdentity, LOG_PID, LOG_USER);
    target_ = Target::kSyslog;
    return;
  }
  if (choice.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
    const std::string path = settings.ResolvePath(choice.substr(kFilePrefix.size()));
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kFileMode);
    if (fd_ >= 0) {
      target_ = Target::kFile;
      return;
    }
    std::fprintf(stderr, "vynhw: cannot open debug output %s: %s; using stderr\n", path.c_str(),
                 std::strerror(errno));
    return;
  }
  std::fprintf(stderr, "vynhw: unknown debug.output '%s'; using stderr\n", choice.c_str());
}

HostDebugOutput::~HostDebugOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (target_ == Target::kSyslog) closelog();
}

void HostDebugOutput::Print(const char* text) {
  std::lock_guard lock(mutex_);
  switch (target_) {
    case Target::kStandardError:
      WriteAll(STDERR_FILENO, text);
      break;
    case Target::kFile:
      WriteAll(fd_, text);
      break;
    case Target::kSyslog: {
      std::string_view line(text);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      g_syslog_line.load()(LOG_DEBUG, line);
      break;
    }
  }
}

}  // namespace vyn::platform::host

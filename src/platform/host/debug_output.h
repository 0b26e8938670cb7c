// The debugger output on the host, chosen by debug.output:
//   stderr       standard error (the default)
//   file:PATH    appended to PATH (relative to the settings file)
//   syslog       the system log, facility user, priority debug
// Lines go out exactly as the library wrote them, "\r\n" included, except
// that syslog gets each line without its line end. Lines from several
// threads never interleave. A file that cannot be opened, or an unknown
// choice, is reported once on standard error and standard error is used.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

// Hands one line, its end already taken off, to the system log at
// `priority`: syslog() itself unless a test puts its own in place, since
// what reaches the system log cannot be read back.
using SyslogLine = void (*)(int priority, std::string_view line);
// Returns the function in place before; nullptr puts syslog() back.
SyslogLine SetSyslogLine(SyslogLine writer);

class HostDebugOutput final : public DebugOutput {
 public:
  explicit HostDebugOutput(const Settings& settings);
  ~HostDebugOutput() override;
  HostDebugOutput(const HostDebugOutput&) = delete;
  HostDebugOutput& operator=(const HostDebugOutput&) = delete;

  void Print(const char* text) override;

 private:
  enum class Target : uint8_t { kStandardError, kFile, kSyslog };

  std::mutex mutex_;
  Target target_ = Target::kStandardError;
  int fd_ = -1;  // the file, for kFile
};

}  // namespace vyn::platform::host

// The debugger output on Windows: OutputDebugStringW, one call per line as
// the library wrote it, "\r\n" included. With debug.output = stderr the lines
// also go to standard error, for a console without a debugger.
#pragma once

#include <mutex>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32DebugOutput final : public DebugOutput {
 public:
  explicit Win32DebugOutput(const Settings& settings);
  void Print(const char* text) override;

 private:
  const bool to_stderr_;
  std::mutex mutex_;
};

}  // namespace vyn::platform::win32

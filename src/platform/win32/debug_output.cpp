/*
 * Sends each text to the debugger and, if so configured at construction, to standard error as
 * well.
 */
#include "platform/win32/debug_output.h"

#include <cstdio>

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

Win32DebugOutput::Win32DebugOutput(const Settings& settings)
    : to_stderr_(host::HostSetting(settings, "debug.output").value_or("") == "stderr") {}

void Win32DebugOutput::Print(const char* text) {
  OutputDebugStringW(Wide(text).c_str());
  if (!to_stderr_) return;
  // Keeps each write and its flush together when several threads print.
  std::lock_guard lock(mutex_);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace vyn::platform::win32

/*
 * Forwards each clock request directly to the matching Windows call and keeps no state.
 */
#include "platform/win32/clock.h"

#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

// Wraps to 0 after about 49.7 days, so compare ticks by unsigned difference.
uint32_t Win32Clock::TickCount() { return GetTickCount(); }

// Without the leading "::" this would call itself.
void Win32Clock::Sleep(uint32_t ms) { ::Sleep(ms); }

int64_t Win32Clock::PerformanceCounter() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

int64_t Win32Clock::PerformanceFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

}  // namespace vyn::platform::win32

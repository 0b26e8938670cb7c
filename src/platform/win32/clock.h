// Time on Windows: the tick count and the performance counter themselves.
#pragma once

#include "platform/platform.h"

namespace vyn::platform::win32 {

class Win32Clock final : public Clock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t ms) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;
};

}  // namespace vyn::platform::win32

// The Win32 backend's diagnostics. It keeps no failure notes: a tool learns
// what failed from the driver's results and the system's error numbers.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace vyn::platform::win32 {

class Win32Diagnostics final : public Diagnostics {
 public:
  std::vector<FailureNote> FailureNotes() override { return {}; }
  void ClearFailureNotes() override {}
};

}  // namespace vyn::platform::win32

// Threads and auto-reset events of Windows itself. Events live until the
// process ends, as on the terminal; thread handles only name their thread.
#pragma once

#include "platform/platform.h"

namespace vyn::platform::win32 {

class Win32Threads final : public Threads {
 public:
  Handle CreateThread(ThreadFunction function, void* argument) override;
  void CloseThreadHandle(Handle thread) override;
  Handle CreateEvent() override;
  bool SetEvent(Handle event) override;
  bool WaitForEvent(Handle event) override;
};

}  // namespace vyn::platform::win32

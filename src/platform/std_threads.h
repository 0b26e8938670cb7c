// Threads and auto-reset events on the standard library, shared by every
// backend: real threads even on the simulated terminal, since the driver's
// workers really run beside the caller.
//
// Events live until the process ends, as on the terminal; a handle is the
// address of its event. Threads are detached at creation.
#pragma once

#include "platform/platform.h"

namespace vyn::platform {

class StdThreads final : public Threads {
 public:
  Handle CreateThread(ThreadFunction function, void* argument) override;
  void CloseThreadHandle(Handle thread) override;
  Handle CreateEvent() override;
  bool SetEvent(Handle event) override;
  bool WaitForEvent(Handle event) override;
};

// The process's one instance.
StdThreads& ProcessThreads();

}  // namespace vyn::platform

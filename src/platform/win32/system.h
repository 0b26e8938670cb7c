// Window messages, message boxes and the system's identity on Windows.
//
// - Message names are registered with RegisterWindowMessageW; a post goes out
//   with PostMessageW (the broadcast window is HWND_BROADCAST) and to the
//   listeners added in this process.
// - A message box is MessageBoxW when prompts = yes; otherwise it is printed
//   on standard error and answered OK at once, so that no unattended run
//   waits for a click.
// - The platform is reported as the terminal's (3) unless prompts = yes, when
//   it is reported as 2, so that the service functions show their operator
//   prompts (as on the host).
#pragma once

#include "platform/message_listeners.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32System final : public System {
 public:
  explicit Win32System(const Settings& settings);

  uint32_t RegisterWindowMessage(const char* name) override;
  bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int32_t MessageBox(const char* text, const char* caption, uint32_t style) override;
  uint32_t PlatformId() override;
  uint32_t LastError() override;
  int AddMessageListener(MessageListener listener) override;
  void RemoveMessageListener(int id) override;

 private:
  const bool prompts_;
  MessageListeners listeners_;
};

}  // namespace vyn::platform::win32

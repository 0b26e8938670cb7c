// Window messages, message boxes and the system's identity on the host.
//
// - Registered message names get ids counting up from 0xC000, the same id for
//   the same name (compared without regard to case); 0 once the range is used
//   up.
// - A posted message goes, on the posting thread, to every listener added in
//   this process (at most kMaxMessageListeners); with none it goes nowhere and
//   the post still succeeds, as a broadcast to no window does.
// - A message box is printed on standard error and answered OK at once, unless
//   prompts = yes, when it also waits for Enter on the terminal (/dev/tty, or
//   standard input when there is none).
// - The platform is reported as the terminal's (3) unless prompts = yes, when
//   it is reported as 2, so that the service functions show their operator
//   prompts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/message_listeners.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

using platform::MessageListener;
using platform::WindowMessage;

using platform::kMaxMessageListeners;
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

class HostSystem final : public System {
 public:
  // `prompt_input_fd` is where an operator prompt reads its Enter from; -1
  // means the terminal.
  explicit HostSystem(const Settings& settings, int prompt_input_fd = -1);

  uint32_t RegisterWindowMessage(const char* name) override;
  bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int32_t MessageBox(const char* text, const char* caption, uint32_t style) override;
  uint32_t PlatformId() override;
  uint32_t LastError() override;

  // An id for RemoveMessageListener, or 0 when the list is full.
  int AddMessageListener(MessageListener listener) override;
  void RemoveMessageListener(int id) override;

 private:
  void WaitForEnter();

  const bool prompts_;
  const int prompt_input_fd_;
  std::mutex mutex_;
  std::map<std::string, uint32_t> messages_;  // folded name -> id
  MessageListeners listeners_;
};

}  // namespace vyn::platform::host

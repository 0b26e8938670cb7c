/*
 * Stands in for the terminal's window system: it hands out message ids, passes posted messages to
 * listeners and prints message boxes on standard error. One setting, read at construction, decides
 * both whether a message box waits for Enter and which platform id is reported, so the two agree.
 * The mutex here guards just the name table; the listener list is kept by its own class.
 */
#include "platform/host/system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

HostSystem::HostSystem(const Settings& settings, int prompt_input_fd)
    : prompts_(HostFlag(settings, "prompts")), prompt_input_fd_(prompt_input_fd) {}

uint32_t HostSystem::RegisterWindowMessage(const char* name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Held from lookup to insertion, so that two threads registering one name get the same id.
  std::lock_guard lock(mutex_);
  auto it = messages_.find(folded);
  if (it != messages_.end()) return it->second;
  // Names are never removed, so the table's size gives the next free id: the third name gets
  // 0xC002, and 16384 names fill the range.
  const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(messages_.size());
  if (folded.empty() || id > kLastRegisteredMessage) {
    Fail(folded.empty() ? EINVAL : ENOSPC);
    return 0;
  }
  messages_.emplace(std::move(folded), id);
  return id;
}

bool HostSystem::PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  listeners_.Deliver(WindowMessage{window, message, wparam, lparam});
  return true;
}

int32_t HostSystem::MessageBox(const char* text, const char* caption, uint32_t) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  if (prompts_) WaitForEnter();
  return kDialogOk;
}

void HostSystem::WaitForEnter() {
  std::fputs("press Enter to go on\n", stderr);
  int fd = prompt_input_fd_;
  // Only a descriptor opened here is closed below; the caller's and standard input stay open.
  const bool own = fd < 0;
  if (own) fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) fd = STDIN_FILENO;
  char c = 0;
  while (true) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;  // end of input answers the prompt too
  }
  if (own && fd != STDIN_FILENO) ::close(fd);
}

uint32_t HostSystem::PlatformId() { return prompts_ ? kPlatformWindowsNt : kPlatformWindowsCe; }

uint32_t HostSystem::LastError() { return host::LastError(); }

int HostSystem::AddMessageListener(MessageListener listener) {
  return listeners_.Add(std::move(listener));
}

void HostSystem::RemoveMessageListener(int id) { listeners_.Remove(id); }

}  // namespace vyn::platform::host

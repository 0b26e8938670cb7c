/*
 * Passes messages, boxes and error codes through to Windows. One flag, read once at construction,
 * decides both whether a box waits for a person and which platform number is reported, so the two
 * cannot disagree.
 */
#include "platform/win32/system.h"

#include <cstdio>
#include <utility>

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

// kBroadcastWindow is the value of HWND_BROADCAST, so a window number passes
// through as it is.
static_assert(kDialogOk == IDOK);

Win32System::Win32System(const Settings& settings)
    : prompts_(host::HostFlag(settings, "prompts")) {}

uint32_t Win32System::RegisterWindowMessage(const char* name) {
  return RegisterWindowMessageW(Wide(name).c_str());
}

bool Win32System::PostMessage(uint32_t window, uint32_t message, uintptr_t wparam,
                              intptr_t lparam) {
  // Listeners are served before Windows, and the result speaks only for PostMessageW: false does
  // not mean that no listener was given the message.
  listeners_.Deliver(WindowMessage{window, message, wparam, lparam});
  return PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), message, wparam,
                      lparam) != FALSE;
}

int32_t Win32System::MessageBox(const char* text, const char* caption, uint32_t style) {
  if (prompts_) return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), style);
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  return kDialogOk;
}

uint32_t Win32System::PlatformId() { return prompts_ ? kPlatformWindowsNt : kPlatformWindowsCe; }

// The value belongs to the calling thread, so ask on the thread whose call failed, before it makes
// another.
uint32_t Win32System::LastError() { return GetLastError(); }

int Win32System::AddMessageListener(MessageListener listener) {
  return listeners_.Add(std::move(listener));
}

void Win32System::RemoveMessageListener(int id) { listeners_.Remove(id); }

}  // namespace vyn::platform::win32

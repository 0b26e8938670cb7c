/*
 * Starts threads and wraps events, with Win32 handles cast to the platform's Handle. The function
 * and its argument travel to the new thread in a small heap record that CreateThread allocates and
 * RunThread frees.
 */
#include "platform/win32/threads.h"

#include <new>

#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

// The driver's thread functions are plain C functions; a thread starts in a
// WINAPI one, which differs from them on 32-bit x86.
struct ThreadStart {
  ThreadFunction function;
  void* argument;
};

DWORD WINAPI RunThread(void* start_record) {
  // Copied and freed before the call, so the record does not leak if the function ends its thread
  // without returning.
  const ThreadStart start = *static_cast<ThreadStart*>(start_record);
  delete static_cast<ThreadStart*>(start_record);
  return start.function(start.argument);
}

HANDLE ToHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Handle Win32Threads::CreateThread(ThreadFunction function, void* argument) {
  auto* start = new (std::nothrow) ThreadStart{function, argument};
  if (start == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kNullHandle;
  }
  HANDLE thread = ::CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (thread == nullptr) {
    // No thread started, so the record is still owned here; after a success it belongs to
    // RunThread.
    delete start;
    return kNullHandle;
  }
  return reinterpret_cast<Handle>(thread);
}

void Win32Threads::CloseThreadHandle(Handle thread) { CloseHandle(ToHandle(thread)); }

Handle Win32Threads::CreateEvent() {
  // Auto-reset and initially unset: a signal releases one waiter, and setting it twice before a
  // wait still releases only one.
  return reinterpret_cast<Handle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

bool Win32Threads::SetEvent(Handle event) { return ::SetEvent(ToHandle(event)) != FALSE; }

bool Win32Threads::WaitForEvent(Handle event) {
  return WaitForSingleObject(ToHandle(event), INFINITE) == WAIT_OBJECT_0;
}

}  // namespace vyn::platform::win32

#include "platform/std_threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace vyn::platform {

namespace {

struct AutoResetEvent {
  std::mutex mutex;
  std::condition_variable signalled_cv;
  bool signalled = false;
  AutoResetEvent* next_created = nullptr;
};

// Every event ever created, so that they stay reachable for the life of the
// process even after their handle is forgotten.
std::atomic<AutoResetEvent*> g_all_events{nullptr};

AutoResetEvent* ToEvent(Handle handle) { return reinterpret_cast<AutoResetEvent*>(handle); }

}  // namespace

Handle StdThreads::CreateThread(ThreadFunction function, void* argument) {
  try {
    std::thread thread([function, argument] { function(argument); });
    const auto id = std::hash<std::thread::id>{}(thread.get_id());
    thread.detach();
    return static_cast<Handle>(id | 1);  // never the null handle
  } catch (...) {
    return kNullHandle;
  }
}

void StdThreads::CloseThreadHandle(Handle) {}

Handle StdThreads::CreateEvent() {
  // Never freed: an event lives as long as the process, and a worker may
  // wait on it until the very end.
  auto* event = new (std::nothrow) AutoResetEvent;
  if (event == nullptr) return kNullHandle;
  event->next_created = g_all_events.load();
  while (!g_all_events.compare_exchange_weak(event->next_created, event)) {
  }
  return reinterpret_cast<Handle>(event);
}

bool StdThreads::SetEvent(Handle handle) {
  AutoResetEvent* event = ToEvent(handle);
  if (event == nullptr) return false;
  {
    std::lock_guard lock(event->mutex);
    event->signalled = true;
  }
  event->signalled_cv.notify_one();
  return true;
}

bool StdThreads::WaitForEvent(Handle handle) {
  AutoResetEvent* event = ToEvent(handle);
  if (event == nullptr) return false;
  std::unique_lock lock(event->mutex);
  event->signalled_cv.wait(lock, [event] { return event->signalled; });
  event->signalled = false;
  return true;
}

StdThreads& ProcessThreads() {
  static StdThreads threads;
  return threads;
}

}  // namespace vyn::platform

#include "board/workers.h"

#include <atomic>

#include "board/indicators.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "platform/address_wait.h"
#include "platform/os.h"
#include "service/focus.h"

namespace vyn {

namespace {

constinit std::atomic<bool> g_stop_requested{false};
// Workers whose thread was asked for and has not ended yet.
constinit std::atomic<int> g_workers_running{0};
// Started workers that have not yet stored their event or given up.
constinit std::atomic<int> g_workers_settling{0};

void Decrement(std::atomic<int>& counter) {
  counter.fetch_sub(1);
  platform::WakeAll(counter);
}

void WaitUntilZero(std::atomic<int>& counter) {
  for (int n = counter.load(); n != 0; n = counter.load()) platform::WaitWhileEqual(counter, n);
}

// Returns once the worker has stored its event or given up, so that the
// workers make their platform calls one after the other, always in the same
// order.
bool StartWorker(platform::ThreadFunction body) {
  g_workers_running.fetch_add(1);
  g_workers_settling.fetch_add(1);
  const os::Handle thread = os::CreateThread(body, nullptr);
  if (thread == os::kNullHandle) {
    Decrement(g_workers_settling);
    Decrement(g_workers_running);
    return false;
  }
  os::CloseThreadHandle(thread);
  WaitUntilZero(g_workers_settling);
  return true;
}

// A wake-up that failed is tried again this long after.
constexpr uint32_t kWakeRetryMs = 1;

// False when the worker has an event and it could not be set.
bool Wake(platform::Handle& event_field) {
  const os::Handle event = std::atomic_ref(event_field).load();
  return event == os::kNullHandle || os::SetEvent(event);
}

}  // namespace

void StartWorkers() {
  if (g_workers_started) return;
  g_workers_started = true;
  StartWorker(FocusThread);
  if (!StartWorker(BuzzerThread)) {
    DebugMessage("Excep@K,1,[VYN],CreateThread buzzer failed,E\r\n");
    std::atomic_ref(g_state.BuzzerEvent).store(os::kNullHandle);
  }
}

void WorkerSettled() { Decrement(g_workers_settling); }

bool WorkerStopRequested() { return g_stop_requested.load(); }

void WorkerEnded() { Decrement(g_workers_running); }

void StopWorkers() {
  // The request is seen either by a worker about to wait, or after the wake-up
  // below: a worker stores its event before it looks at the request.
  g_stop_requested.store(true);
  // A worker whose wake-up failed would wait for ever, and so would this
  // call: the wake-up is tried again until both have been woken.
  while (g_workers_running.load() != 0) {
    const bool focus_woken = Wake(g_state.FocusEvent);
    const bool buzzer_woken = Wake(g_state.BuzzerEvent);
    if (focus_woken && buzzer_woken) {
      WaitUntilZero(g_workers_running);
      break;
    }
    os::Sleep(kWakeRetryMs);
  }
  g_stop_requested.store(false);
}

}  // namespace vyn

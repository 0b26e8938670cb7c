#include "board/indicators.h"

#include <atomic>

#include "VynHw.h"
#include "board/workers.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "platform/os.h"

namespace vyn {

namespace {

struct Choice {
  int32_t argument;
  uint32_t value;
};

// Buzzer pattern -> sound number.
constexpr Choice kBuzzerSounds[] = {{1, 4}, {2, 3}};
// LED request -> LED selector.
constexpr Choice kLedSelectors[] = {{1, 0x40}, {2, 0x80}};

constexpr uint32_t kLedWord1 = 4;
constexpr uint32_t kLedWord2 = 1;
constexpr uint32_t kLedWord3 = 3;
constexpr uint32_t kVibratorMode = 2;
constexpr int32_t kVibratorOnRequest = 1;

constexpr uint32_t kBuzzerThreadEventFailed = 1;

template <size_t N>
const Choice* Find(const Choice (&choices)[N], int32_t argument) {
  for (const Choice& choice : choices) {
    if (choice.argument == argument) return &choice;
  }
  return nullptr;
}

// The g_state fields are plain variables shared by the worker and its callers, so both sides reach
// them through these atomic views.
std::atomic_ref<platform::Handle> BuzzerEvent() { return std::atomic_ref(g_state.BuzzerEvent); }
std::atomic_ref<int32_t> BuzzerPattern() { return std::atomic_ref(g_state.BuzzerPattern); }

// Takes the requests handed to the worker so far; true when there were any.
// Whoever takes them plays: the worker at its wake-up, or, when it ends or
// cannot be woken, the worker leaving or the request itself, once.
bool TakeBuzzerRequests() { return std::atomic_ref(g_state.BuzzerRequests).exchange(0) != 0; }
void HandBuzzerRequest() { std::atomic_ref(g_state.BuzzerRequests).fetch_add(1); }

}  // namespace

bool SendControlCommand(uint32_t code, const void* input, uint32_t input_bytes) {
  const os::Handle driver = os::DeviceOpen(kControlDriverName);
  if (driver == os::kInvalidHandle) return false;
  uint32_t bytes_returned = 0;
  const bool sent =
      os::DeviceIoControl(driver, code, input, input_bytes, nullptr, 0, &bytes_returned);
  os::DeviceClose(driver);
  return sent;
}

// The stop goes out for every pattern. Pattern 1 sends the stop and then sound 4; pattern 3 is not
// in the table and sends just the stop.
void PlayBuzzer(int32_t pattern) {
  SendControlCommand(kIoctlBuzzerStop, nullptr, 0);
  if (const Choice* sound = Find(kBuzzerSounds, pattern)) {
    const BuzzerSoundInput input = {sound->value, {}};
    SendControlCommand(kIoctlBuzzerSound, &input, sizeof input);
  }
}

uint32_t BuzzerThread(void*) {
  const os::Handle event = os::CreateEvent();
  if (event == os::kNullHandle) {
    DebugMessage("Excep@K,1,[VYN],CreateEvent buzzer failed,E\r\n");
    WorkerSettled();
    WorkerEnded();
    return kBuzzerThreadEventFailed;
  }
  BuzzerEvent().store(event);
  WorkerSettled();
  while (!WorkerStopRequested()) {
    if (!os::WaitForEvent(BuzzerEvent().load())) {
      // Waiting again would fail again: end, and leave the buzzer to the
      // caller's thread, as when this worker could not be started. A
      // request that set the event before it was cleared found a worker and
      // left its sound to it: played here.
      BuzzerEvent().store(os::kNullHandle);
      if (TakeBuzzerRequests()) PlayBuzzer(BuzzerPattern().load());
      break;
    }
    if (WorkerStopRequested()) break;
    TakeBuzzerRequests();
    PlayBuzzer(BuzzerPattern().load());
  }
  WorkerEnded();
  return 0;
}

}  // namespace vyn

int32_t vyn::exports::LSCHwBuzzer(int32_t pattern) {
  const vyn::os::Handle event = vyn::BuzzerEvent().load();
  if (event != vyn::os::kNullHandle) {
    vyn::BuzzerPattern().store(pattern);  // before the wake-up: never an older pattern
    vyn::HandBuzzerRequest();
    if (vyn::os::SetEvent(event) && vyn::BuzzerEvent().load() != vyn::os::kNullHandle) {
      return LscResultSuccess;
    }
    // Not woken, or it ended meanwhile: played here, unless the worker took
    // the request first.
    if (!vyn::TakeBuzzerRequests()) return LscResultSuccess;
  }
  // No worker: play here rather than lose the request.
  vyn::PlayBuzzer(pattern);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwLED(int32_t led) {
  if (const vyn::Choice* selector = vyn::Find(vyn::kLedSelectors, led)) {
    const vyn::LedInput input = {selector->value, vyn::kLedWord1, vyn::kLedWord2, vyn::kLedWord3};
    vyn::SendControlCommand(vyn::kIoctlLed, &input, sizeof input);
  }
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwVibrator(int32_t on) {
  if (on == vyn::kVibratorOnRequest) {
    const vyn::VibratorOnInput input = {vyn::kVibratorMode, {}};
    vyn::SendControlCommand(vyn::kIoctlVibratorOn, &input, sizeof input);
  } else {
    vyn::SendControlCommand(vyn::kIoctlVibratorOff, nullptr, 0);
  }
  return LscResultSuccess;
}

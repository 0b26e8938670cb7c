#include "service/focus.h"

#include <atomic>
#include <cstring>

#include "VynHw.h"
#include "board/workers.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "platform/os.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"

namespace vyn {

namespace {

constexpr uint8_t kFocusPositionPrefix[] = {
    kFocusPositionPacketBytes, kOpcodeParameterSend,    0x00, 0x00, 0xFF,
    kSpecialCommandMark,       kFocusPositionSubCommand};
static_assert(sizeof kFocusPositionPrefix + kDecodeTailBytes == kFocusPositionPacketBytes);
static_assert(sizeof FocusMovePrefix + 1 == kFocusMovePacketBytes);

std::atomic_ref<int32_t> FocusStatus() { return std::atomic_ref(g_state.FocusStatus); }
std::atomic_ref<uint32_t> FocusRequests() { return std::atomic_ref(g_state.FocusRequests); }

// Every start gets a number of its own, never 0, so that the end of one move
// can tell whether another start came while it ran.
int32_t NextFocusRequest() {
  constexpr uint32_t kRequestMask = 0x7FFFFFFF;
  uint32_t number = 0;
  while (number == 0) number = (FocusRequests().fetch_add(1) + 1) & kRequestMask;
  return static_cast<int32_t>(number);
}
std::atomic_ref<uint32_t> FocusPosition() { return std::atomic_ref(g_state.FocusPosition); }
std::atomic_ref<platform::Handle> FocusEvent() { return std::atomic_ref(g_state.FocusEvent); }

}  // namespace

bool FocusMove(uint32_t value, const uint8_t* tail, int32_t request) {
  uint8_t position[kFocusPositionPacketBytes];
  std::memcpy(position, kFocusPositionPrefix, sizeof kFocusPositionPrefix);
  std::memcpy(position + sizeof kFocusPositionPrefix, tail, kDecodeTailBytes);

  uint8_t move[kFocusMovePacketBytes];
  std::memcpy(move, FocusMovePrefix, sizeof FocusMovePrefix);
  move[kFocusMoveTimeOffset] = static_cast<uint8_t>(value / kFocusValuePerTimeUnit);

  bool moved = false;
  if (!TranceiveCommand(position, kFocusPositionPacketBytes)) {
    DebugMessage("Excep@K,1,[VYN] sending pos failed\r\n");
  } else {
    uint8_t reply[kProtocolBufferBytes] = {};
    uint32_t reply_length = 0;
    moved = TranceiveData(move, kFocusMovePacketBytes, reply, &reply_length);
  }
  // A start that came after the request was taken keeps its status: its own
  // move follows.
  FocusStatus().compare_exchange_strong(request, 0);
  return moved;
}

uint32_t FocusThread(void*) {
  const os::Handle event = os::CreateEvent();
  if (event == os::kNullHandle) {
    WorkerSettled();
    WorkerEnded();
    return 0;
  }
  FocusEvent().store(event);
  WorkerSettled();
  while (!WorkerStopRequested()) {
    if (!os::WaitForEvent(FocusEvent().load())) {
      // Waiting again would fail again: end, as a worker that never started.
      // A request that raced with the failure is dropped with the status at
      // 0 (LSCHwFocusStart looks at the event after its wake-up too).
      FocusEvent().store(os::kNullHandle);
      FocusStatus().store(0);
      break;
    }
    if (WorkerStopRequested()) break;
    // The request first, then the position: a start landing between the two
    // (while a scan start holds the lock, say) has its position moved to now
    // and its own move after, so this one leaves its status alone.
    const int32_t request = FocusStatus().load();
    ScanLock.Enter();
    uint8_t tail[kDecodeTailBytes];
    CopyLastDecodeTail(tail);
    FocusMove(FocusPosition().load(), tail, request);
    ScanLock.Leave();
  }
  WorkerEnded();
  return 0;
}

}  // namespace vyn

// Without a worker to wake nothing would ever clear the status: the request
// is then dropped and the status stays 0, so a caller polling for the end of
// the move is not kept waiting for ever.
int32_t vyn::exports::LSCHwFocusStart(uint32_t position) {
  vyn::FocusPosition().store(position);
  const vyn::os::Handle event = vyn::FocusEvent().load();
  if (event == vyn::os::kNullHandle) return LscResultSuccess;
  vyn::FocusStatus().store(vyn::NextFocusRequest());
  // Cleared when the worker cannot be woken, or ended while it was woken.
  if (!vyn::os::SetEvent(event) || vyn::FocusEvent().load() == vyn::os::kNullHandle) {
    vyn::FocusStatus().store(0);
  }
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwReadFocusSstatus(void) { return vyn::FocusStatus().load() != 0 ? 1 : 0; }

#include "board/event_log.h"

#include <atomic>
#include <cstring>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "platform/fast_thread_local.h"
#include "platform/handle.h"

namespace vyn {

namespace {

// Writers in this process take turns: the header's read-increment-store and
// the record after it are one step, or two threads take the same slot. Reads
// take it too, so they see whole records.
constinit platform::CriticalSection EventLogLock;

// Set on a thread from just before it asks for the lock until it has given it
// back. A signal handler that writes (or reads) on that thread finds it set
// and goes ahead without the lock, which its own thread may hold and would
// never give back; its record may then share a slot with the interrupted
// one, as records of two processes may.
VYN_FAST_TLS constinit thread_local std::atomic<bool> t_in_turn{false};

// One thread's turn with the ring, or a handler's inside it.
class RingTurn {
 public:
  RingTurn() : locked_(!t_in_turn.load(std::memory_order_relaxed)) {
    if (!locked_) return;
    t_in_turn.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // set before the lock is asked for
    EventLogLock.Enter();
  }
  ~RingTurn() {
    if (!locked_) return;
    EventLogLock.Leave();
    std::atomic_signal_fence(std::memory_order_seq_cst);  // cleared once it is given back
    t_in_turn.store(false, std::memory_order_relaxed);
  }
  RingTurn(const RingTurn&) = delete;
  RingTurn& operator=(const RingTurn&) = delete;

 private:
  bool locked_;
};

// The ring lies in uncached shared RAM that other software reads too: every
// word is one store, in the order the layout promises.
volatile uint32_t* SlotWords(uint32_t slot) {
  return reinterpret_cast<volatile uint32_t*>(g_state.EventLogWindow + kEventRingOffset +
                                              slot * kEventRecordBytes);
}

}  // namespace

void LogEvent(uint32_t code, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
              uint32_t arg5, uint32_t arg6, uint32_t arg7) {
  exports::LSCHwWriteLog(code, arg1, arg2, arg3, arg4, arg5, arg6, arg7);
}

}  // namespace vyn

using vyn::g_state;

int32_t vyn::exports::LSCHwWriteLog(uint32_t code, uint32_t arg1, uint32_t arg2, uint32_t arg3,
                                    uint32_t arg4, uint32_t arg5, uint32_t arg6, uint32_t arg7) {
  if (g_state.EventLogWindow == nullptr) return LscResultNotMapped;
  const uint32_t words[vyn::kEventRecordWords] = {code, arg1, arg2, arg3, arg4, arg5, arg6, arg7};
  const vyn::RingTurn turn;
  volatile uint32_t* header = vyn::SlotWords(0);
  const uint32_t last = header[0];
  const uint32_t slot = last >= vyn::kLastEventSlot ? 1 : last + 1;
  header[0] = slot;  // the header first, then the record
  volatile uint32_t* record = vyn::SlotWords(slot);
  for (uint32_t i = 0; i < vyn::kEventRecordWords; ++i) record[i] = words[i];
  return LscResultSuccess;
}

// A slot outside the ring would read outside it, or outside the window:
// refused like an unmapped log, with the outputs untouched.
int32_t vyn::exports::LSCHwReadLog(int32_t slot, uint32_t* word0, uint32_t* word1, uint32_t* word2,
                                   uint32_t* word3, uint32_t* word4, uint32_t* word5,
                                   uint32_t* word6, uint32_t* word7) {
  if (g_state.EventLogWindow == nullptr || slot < 0 ||
      slot > static_cast<int32_t>(vyn::kLastEventSlot)) {
    return LscResultNotMapped;
  }
  volatile uint32_t* record = vyn::SlotWords(static_cast<uint32_t>(slot));
  uint32_t* const outputs[vyn::kEventRecordWords] = {word0, word1, word2, word3,
                                                     word4, word5, word6, word7};
  uint32_t words[vyn::kEventRecordWords];
  {
    const vyn::RingTurn turn;
    for (uint32_t i = 0; i < vyn::kEventRecordWords; ++i) words[i] = record[i];
  }
  for (uint32_t i = 0; i < vyn::kEventRecordWords; ++i) *outputs[i] = words[i];
  return LscResultSuccess;
}

int32_t vyn::exports::InSuspendSequence(void) {
  if (g_state.SuspendAreaWindow == nullptr) return 0;
  const volatile uint8_t* marker = g_state.SuspendAreaWindow + vyn::kSuspendMarkerOffset;
  for (uint32_t i = 0; i < sizeof vyn::kSuspendMarker; ++i) {
    if (marker[i] != static_cast<uint8_t>(vyn::kSuspendMarker[i])) return 0;
  }
  return 1;
}

// Handles and the one lock type shared by driver and platform.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/address_wait.h"

namespace vyn::platform {

// An opaque name for a platform object (port, file, key, event, thread,
// library, device). Which sentinel marks "none" depends on the object, as on
// the terminal: ports, files and devices use kInvalidHandle, the others
// kNullHandle.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;
inline constexpr Handle kNullHandle = 0;

// A critical section that needs no run-time initialisation, so it is usable
// from the moment the library is loaded on every toolchain (a std::mutex is
// not constant-initialised everywhere). It counts the threads waiting to
// enter, which lets tests see a contended lock without sleeping.
//
// The lock word is 0 (free), 1 (held) or 2 (held, maybe with sleepers): a
// holder that leaves a 2 behind wakes one sleeper, an uncontended pass costs
// one atomic operation each way.
class CriticalSection {
 public:
  constexpr CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() {
    waiting_.fetch_add(1, std::memory_order_relaxed);
    int seen = kFree;
    if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire)) {
      if (seen != kContended) seen = state_.exchange(kContended, std::memory_order_acquire);
      while (seen != kFree) {
        WaitWhileEqual(state_, kContended);
        seen = state_.exchange(kContended, std::memory_order_acquire);
      }
    }
    waiting_.fetch_sub(1, std::memory_order_relaxed);
  }
  void Leave() {
    if (state_.exchange(kFree, std::memory_order_release) == kContended) WakeOne(state_);
  }
  int Waiting() const { return waiting_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kContended = 2;

  std::atomic<int> state_{kFree};
  std::atomic<int> waiting_{0};
};

}  // namespace vyn::platform

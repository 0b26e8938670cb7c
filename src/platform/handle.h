// Handles and the one lock type shared by driver and platform.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vyn::platform {

// An opaque name for a platform object (port, file, key, event, thread,
// library, device). Which sentinel marks "none" depends on the object, as on
// the terminal: ports, files and devices use kInvalidHandle, the others
// kNullHandle.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;
inline constexpr Handle kNullHandle = 0;

// A critical section that needs no run-time initialisation, so it is usable
// from the moment the library is loaded. It counts the threads waiting to
// enter, which lets tests see a contended lock without sleeping.
class CriticalSection {
 public:
  constexpr CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() {
    waiting_.fetch_add(1, std::memory_order_relaxed);
    mutex_.lock();
    waiting_.fetch_sub(1, std::memory_order_relaxed);
  }
  void Leave() { mutex_.unlock(); }
  int Waiting() const { return waiting_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::atomic<int> waiting_{0};
};

}  // namespace vyn::platform

// The terminal's lock. Recursive, as a platform call may be made while the
// same thread already holds it (a test's Lock(), a condition of WaitUntil).
// Nearly every take is uncontended: the caller's thread alone, or a worker
// between the caller's calls. Such a take is one compare-and-swap and its
// release one exchange, inline in every platform call; only a thread that
// finds it taken waits, on a condition that the release signals when someone
// waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/fast_thread_local.h"

namespace vyn::sim {

class CallLock {
 public:
  void lock() {
    const void* me = Self();
    int expected = kFree;
    if (state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) {
      owner_.store(me, std::memory_order_relaxed);
      depth_ = 1;
      return;
    }
    // Only this thread ever stores its own identity, so it reads it back
    // only while it holds the lock.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    WaitFree();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(nullptr, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kTakenWithWaiters) WakeWaiter();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;
  static constexpr int kTakenWithWaiters = 2;

  // A thread's identity: the address of a variable every thread has its own
  // of, cheaper to find than the system's thread id.
  static const void* Self() {
    VYN_FAST_TLS static thread_local const char self = 0;
    return &self;
  }

  // Marks the lock as waited for, so that its release wakes a waiter, and
  // sleeps until it is free.
  [[gnu::noinline, gnu::cold]] void WaitFree() noexcept {
    std::unique_lock<std::mutex> guard(wait_mutex_);
    while (state_.exchange(kTakenWithWaiters, std::memory_order_acquire) != kFree) {
      freed_.wait(guard);
    }
  }

  // Under the waiters' mutex, so that a waiter between its look and its wait
  // cannot miss it.
  [[gnu::noinline, gnu::cold]] void WakeWaiter() noexcept {
    std::lock_guard<std::mutex> guard(wait_mutex_);
    freed_.notify_all();
  }

  std::atomic<int> state_{kFree};
  std::atomic<const void*> owner_{nullptr};
  int depth_ = 0;  // touched by the holder only
  std::mutex wait_mutex_;
  std::condition_variable freed_;
};

}  // namespace vyn::sim

// The terminal's lock. Recursive, as a platform call may be made while the
// same thread already holds it (a test's Lock(), a condition of WaitUntil).
// Nearly every take is uncontended: the caller's thread alone, or a worker
// between the caller's calls. Such a take is one compare-and-swap and its
// release one exchange; only a thread that finds it taken waits, on a
// condition that the release signals when someone waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyn::sim {

class CallLock {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread ever stores its own id, so it reads it back only
    // while it holds the lock.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    int expected = kFree;
    if (!state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) WaitFree();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kTakenWithWaiters) {
      // Under the waiters' mutex, so that a waiter between its look and its
      // wait cannot miss it.
      std::lock_guard<std::mutex> guard(wait_mutex_);
      freed_.notify_all();
    }
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;
  static constexpr int kTakenWithWaiters = 2;

  // Marks the lock as waited for, so that its release wakes a waiter, and
  // sleeps until it is free.
  void WaitFree() {
    std::unique_lock<std::mutex> guard(wait_mutex_);
    while (state_.exchange(kTakenWithWaiters, std::memory_order_acquire) != kFree) {
      freed_.wait(guard);
    }
  }

  std::atomic<int> state_{kFree};
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched by the holder only
  std::mutex wait_mutex_;
  std::condition_variable freed_;
};

}  // namespace vyn::sim

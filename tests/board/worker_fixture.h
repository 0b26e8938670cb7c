// For tests of the driver's worker threads: the workers end in TearDown,
// before the terminal and the fault plan they use go away, and a fault plan
// that can also hold a worker in the middle of a platform call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "interface/driver_reset.h"
#include "support/fault_plan.h"
#include "support/sim_test.h"

namespace vyn::test {

// Holds the next call of one operation, on whatever thread makes it, until
// released; counts and fails calls as FaultPlan does. The held call has not
// reached the backend yet: a worker held in its wait has not begun to wait,
// and one held in a wait that is to fail has not yet seen it fail.
class HoldingFaultPlan : public FaultPlan {
 public:
  // Taken away before the members a call in flight may still use.
  ~HoldingFaultPlan() override { platform::SetFaultInjector(nullptr); }

  // Arms the hold again; a hold released before is over.
  void HoldNext(platform::Call call) {
    std::lock_guard lock(mutex_);
    hold_ = call;
    armed_ = true;
    held_ = false;
    released_ = false;
  }
  // Waits until a thread is held; false after `timeout`.
  bool WaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  bool ShouldFail(platform::Call call) override {
    {
      std::unique_lock lock(mutex_);
      if (armed_ && call == hold_) {
        armed_ = false;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
      }
    }
    return FaultPlan::ShouldFail(call);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  platform::Call hold_ = platform::Call::kCount;
  bool armed_ = false;
  bool held_ = false;
  bool released_ = false;
};

class WorkerTest : public SimTest {
 protected:
  void TearDown() override {
    faults.Release();
    ResetDriverState();
    SimTest::TearDown();
  }

  // A fresh terminal, once the workers that may still be using the old one
  // have ended.
  void RestartTerminal() {
    ResetDriverState();
    StartTerminal({});
  }

  // Outlives the workers, which may consult it until they end.
  HoldingFaultPlan faults;
};

// Waits, yielding, until `condition` holds; false after `timeout`. For
// conditions no platform call announces, such as a status a worker clears
// after its last call.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace vyn::test

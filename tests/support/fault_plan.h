// A fault injector for tests: fails chosen platform calls (the n-th call of
// an operation, or every call from then on), counts every call, records
// which failures fired, and runs a test's action before chosen calls.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/faults.h"

namespace vyn::test {

class FaultPlan : public platform::FaultInjector {
 public:
  FaultPlan() { platform::SetFaultInjector(this); }
  ~FaultPlan() override { platform::SetFaultInjector(nullptr); }
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // Fails the n-th call (1-based, counted from now) of the operation.
  void FailNth(platform::Call call, int n) {
    std::lock_guard lock(mutex_);
    nth_[Index(call)] = count_[Index(call)] + n;
  }
  // Fails every call of the operation from now on (or stops doing so).
  void FailAlways(platform::Call call, bool fail = true) {
    std::lock_guard lock(mutex_);
    always_[Index(call)] = fail;
  }

  // Fails the n-th fallible call of any kind (1-based, counted from now).
  void FailNthOfAny(int n) {
    std::lock_guard lock(mutex_);
    nth_of_any_ = total_ + n;
  }

  // Fails nothing more from now on; calls are still counted.
  void StopFailing() {
    std::lock_guard lock(mutex_);
    nth_ = {};
    always_ = {};
    nth_of_any_ = 0;
  }

  // Runs `action(n)` just before the n-th call of the operation (1-based,
  // counted from now), for every call from now on: a test makes a call take
  // time this way, or changes the world at an exact step. The action runs on
  // the calling thread, outside the plan's lock.
  void BeforeEach(platform::Call call, std::function<void(int n)> action) {
    std::lock_guard lock(mutex_);
    before_[Index(call)] = {std::move(action), count_[Index(call)]};
  }

  bool ShouldFail(platform::Call call) override {
    std::function<void(int)> action;
    int n = 0;
    bool fail = false;
    {
      std::lock_guard lock(mutex_);
      const size_t i = Index(call);
      ++count_[i];
      ++total_;
      fail = always_[i] || count_[i] == nth_[i] || total_ == nth_of_any_;
      if (fail) fired_.push_back(call);
      action = before_[i].action;
      n = count_[i] - before_[i].counted_before;
    }
    if (action) action(n);
    return fail;
  }

  int Count(platform::Call call) {
    std::lock_guard lock(mutex_);
    return count_[Index(call)];
  }
  int Total() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  // How many failures of the operation fired so far.
  int Fired(platform::Call call) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const platform::Call c : fired_) n += c == call;
    return n;
  }
  std::vector<platform::Call> fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  static size_t Index(platform::Call call) { return static_cast<size_t>(call); }
  static constexpr size_t kCalls = static_cast<size_t>(platform::Call::kCount);

  std::mutex mutex_;
  std::array<int, kCalls> count_{};
  std::array<int, kCalls> nth_{};
  std::array<bool, kCalls> always_{};
  struct Before {
    std::function<void(int)> action;
    int counted_before = 0;
  };
  std::array<Before, kCalls> before_{};
  int total_ = 0;
  int nth_of_any_ = 0;
  std::vector<platform::Call> fired_;
};

}  // namespace vyn::test

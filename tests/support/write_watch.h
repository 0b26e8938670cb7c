// Holds the calling thread at its next write to one variable and runs an
// action there, before the thread goes on: a hold between two memory
// operations of the code under test, where no platform call is to hold it at
// (between a request's reading of a worker's event and its hand-over, say).
//
// A hardware watchpoint of this thread (perf_event_open, with a synchronous
// SIGTRAP) marks the write; the action runs in the signal handler, so it may
// take locks the interrupted code does not hold but must not allocate. Where
// the system offers no such watchpoint (another system, an emulator, a kernel
// or machine without it), Available() is false and the test says so; so too
// under ThreadSanitizer, whose runtime holds a lock of its own in the very
// store the watch stops at, and the action would wait for that lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "support/sanitized_build.h"

#if defined(__linux__)
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#endif

namespace vyn::test {

class WriteWatch {
 public:
  // Watches the 4 bytes at `address` (aligned to 4) on this thread; `action`
  // runs once, at the first write.
  WriteWatch(const void* address, std::function<void()> action) : action_(std::move(action)) {
    Arm(address);
  }
  ~WriteWatch() { Disarm(); }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  bool fired() const { return fired_.load(); }

  // Whether a watchpoint of this thread stops it at a write here.
  static bool Available() {
    if (kThreadSanitizedBuild) return false;
    static const bool available = [] {
      alignas(4) static volatile uint32_t probe = 0;
      WriteWatch watch(const_cast<const uint32_t*>(&probe), [] {});
      probe = probe + 1;
      return watch.fired();
    }();
    return available;
  }

 private:
#if defined(__linux__)
  // si_code of a signal a perf event sends (TRAP_PERF, newer than some
  // systems' headers).
  static constexpr int kTrapPerf = 6;

  static std::atomic<WriteWatch*>& Current() {
    static std::atomic<WriteWatch*> current{nullptr};
    return current;
  }

  static void OnTrap(int, siginfo_t* info, void*) {
    WriteWatch* watch = Current().load();
    if (watch == nullptr || info->si_code != kTrapPerf) return;
    ioctl(watch->fd_, PERF_EVENT_IOC_DISABLE, 0);
    if (!watch->fired_.exchange(true)) watch->action_();
  }

  void Arm(const void* address) {
    struct sigaction action = {};
    action.sa_sigaction = OnTrap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGTRAP, &action, &previous_) != 0) return;
    handler_set_ = true;
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof attr;
    attr.bp_type = HW_BREAKPOINT_W;
    attr.bp_addr = reinterpret_cast<uintptr_t>(address);
    attr.bp_len = HW_BREAKPOINT_LEN_4;
    attr.sample_period = 1;
    attr.sigtrap = 1;
    attr.remove_on_exec = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.disabled = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd_ < 0) return;
    Current().store(this);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  void Disarm() {
    if (fd_ >= 0) {
      ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
      Current().store(nullptr);
      close(fd_);
    }
    if (handler_set_) sigaction(SIGTRAP, &previous_, nullptr);
  }

  int fd_ = -1;
  bool handler_set_ = false;
  struct sigaction previous_ = {};
#else
  void Arm(const void*) {}
  void Disarm() {}
#endif

  std::function<void()> action_;
  std::atomic<bool> fired_{false};
};

}  // namespace vyn::test

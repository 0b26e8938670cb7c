// One library instance drives a terminal at a time. The instance that maps a
// register window of a memory folder first takes an exclusive flock() on the
// file owner.lock in that folder, with its process id written in it for
// whoever is refused, and keeps it until its last register window is unmapped
// (LSCHwDeinit). A second instance, in this process or another, is refused
// the mapping with EBUSY before it writes a register, and a failure note names
// the holder. The lock goes with the process: a killed owner leaves none
// behind. Readers of the shared RAM windows (vynhw log) and watchers of the
// lines (an engine model) map without it.
#pragma once

#include <mutex>
#include <string>

namespace vyn::platform::host {

inline constexpr const char* kTerminalLockFile = "owner.lock";

class TerminalLock {
 public:
  explicit TerminalLock(std::string folder) : folder_(std::move(folder)) {}
  ~TerminalLock();
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;

  // Counts one more register window; the first takes the lock. False, with
  // the error recorded and noted, when another instance holds it.
  bool Acquire();
  // Counts one window less; the last releases the lock.
  void Release();

 private:
  const std::string folder_;
  std::mutex mutex_;
  int fd_ = -1;
  int windows_ = 0;
};

// "process 1234 (vynhw)" for the process that holds the lock file at `path`,
// as its owner wrote it; empty when nothing says.
std::string LockHolder(const std::string& path);
// Who drives the terminal of `folder` now: its lock's holder, or empty when
// the lock is free.
std::string TerminalHolder(const std::string& folder);

}  // namespace vyn::platform::host

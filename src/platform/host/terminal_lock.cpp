/*
 * Guards a folder with an flock() on one file and counts the windows that share it. Acquire()
 * locks on the first window and writes the process id, which LockHolder() reads back to name the
 * owner to anyone refused. TerminalHolder() probes the lock from outside without keeping it. The
 * lock lives as long as the descriptor in fd_, so closing that descriptor is what releases it.
 */
#include "platform/host/terminal_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/device_facts.h"
#include "platform/host/failure_notes.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

namespace {

constexpr mode_t kLockFileMode = 0660;
constexpr size_t kPidText = 32;

// The process id, for whoever the lock refuses.
bool WriteProcessId(int fd) {
  const std::string pid = std::to_string(getpid()) + "\n";
  // Truncating first removes the id that an earlier owner left behind.
  return ftruncate(fd, 0) == 0 &&
         pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
}

}  // namespace

std::string LockHolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[kPidText] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  // strtol() stops at the newline; an empty or non-numeric file gives 0 and so no holder.
  const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
  if (pid <= 0) return "";
  const Holder holder{static_cast<pid_t>(pid), ProcessCommand(static_cast<pid_t>(pid))};
  return holder.command.empty() ? "process " + std::to_string(pid) : HolderText(holder);
}

std::string TerminalHolder(const std::string& folder) {
  const std::string path = folder + "/" + kTerminalLockFile;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  // A lock that a shared one can join is held by nobody.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  // The text in the file outlives the lock, so the id counts only while the lock is held.
  if (!held) return "";
  const std::string holder = LockHolder(path);
  return holder.empty() ? "another library instance" : holder;
}

TerminalLock::~TerminalLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool TerminalLock::Acquire() {
  std::lock_guard lock(mutex_);
  if (windows_ > 0) {
    ++windows_;
    return true;
  }
  const std::string path = folder_ + "/" + kTerminalLockFile;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
  if (fd < 0) {
    NoteFailure(FailedStep::kWindowFile, path, errno);
    return FailFromErrno();
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    // Read only after the refusal, as the file then names the current owner.
    const std::string holder = LockHolder(path);
    NoteFailure(FailedStep::kTerminalOwner, folder_, error,
                holder.empty() ? "held by another library instance" : "held by " + holder);
    return Fail(error);
  }
  // Without the process id the lock holds all the same; only the holder's
  // name is lost.
  [[maybe_unused]] const bool named = WriteProcessId(fd);
  fd_ = fd;
  windows_ = 1;
  return true;
}

void TerminalLock::Release() {
  std::lock_guard lock(mutex_);
  // A release without a matching acquire does nothing. After two acquires, the first release only
  // lowers the count to 1 and the second closes the file.
  if (windows_ == 0 || --windows_ > 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vyn::platform::host

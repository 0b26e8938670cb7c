// A program a test runs as a process of its own: its standard output and
// error are collected, every wait has a deadline, and the process is killed
// and reaped whatever path the test takes (the destructor does it).
//
// The child gets the test's environment without any VYNHW_ variable, so
// that only what the test passes in `environment` ("NAME=VALUE", replacing
// an inherited variable of that name) chooses its settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/emulator.h"

extern char** environ;

namespace vyn::test {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // nullptr when the program could not be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& environment = {}) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> env = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "VYNHW_", 6) != 0 && !Names(environment, *entry)) {
        env.emplace_back(*entry);
      }
    }
    std::vector<std::string> words = ProgramWords(argv.at(0));
    words.insert(words.end(), argv.begin() + 1, argv.end());
    std::vector<char*> args = Pointers(words);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (started != 0) {
      close(out[0]);
      close(err[0]);
      return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, out[0], err[0]));
  }

  ~ChildProcess() {
    Kill();
    for (const int fd : {out_fd_, err_fd_, pid_fd_}) {
      if (fd >= 0) close(fd);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of its standard output, without the line end; nothing
  // when none came within `timeout` or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      const size_t end = out_.find('\n', line_start_);
      if (end != std::string::npos) {
        std::string line = out_.substr(line_start_, end - line_start_);
        line_start_ = end + 1;
        return line;
      }
      if (out_fd_ < 0 || !Pump(deadline)) return std::nullopt;
    }
  }

  // Waits at most `timeout` until its standard error holds `text`.
  bool WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (err_.find(text) == std::string::npos) {
      if (err_fd_ < 0 || !Pump(deadline)) return false;
    }
    return true;
  }

  // Waits at most `timeout` for the process to end; its exit status, or
  // nothing when it did not end in time (it is then killed) or died of a
  // signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (out_fd_ >= 0 || err_fd_ >= 0) {
      if (!Pump(deadline)) break;
    }
    while (!Reap(false)) {
      if (Clock::now() >= deadline || !WaitForExit(deadline)) {
        Kill();
        return std::nullopt;
      }
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    return std::nullopt;
  }

  // Asks it to end (SIGTERM) and waits at most `timeout`, then kills it.
  std::optional<int> Terminate(std::chrono::milliseconds timeout) {
    if (!reaped_) kill(pid_, SIGTERM);
    return Wait(timeout);
  }

  // Everything it wrote so far (all of it once Wait returned).
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // What the process used (CPU time, peak memory), once Wait returned.
  const rusage& usage() const { return usage_; }
  // Its CPU time, user and system, once Wait returned.
  std::chrono::microseconds cpu_time() const {
    const auto us = [](const timeval& t) { return int64_t{t.tv_sec} * 1'000'000 + t.tv_usec; };
    return std::chrono::microseconds(us(usage_.ru_utime) + us(usage_.ru_stime));
  }

 private:
  ChildProcess(pid_t pid, int out_fd, int err_fd)
      : pid_(pid),
        out_fd_(out_fd),
        err_fd_(err_fd),
        pid_fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

  // Whether `entries` ("NAME=VALUE") set the variable of `entry`.
  static bool Names(const std::vector<std::string>& entries, const char* entry) {
    const char* equals = std::strchr(entry, '=');
    const size_t name_length = equals != nullptr ? static_cast<size_t>(equals - entry) : 0;
    for (const std::string& candidate : entries) {
      if (candidate.size() > name_length && candidate[name_length] == '=' &&
          candidate.compare(0, name_length, entry, name_length) == 0) {
        return true;
      }
    }
    return false;
  }

  static std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }

  static int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
  }

  // Reads what the pipes hold, waiting until `deadline` for something to
  // come. False when the deadline passed with nothing new.
  bool Pump(Clock::time_point deadline) {
    pollfd pipes[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int ready = poll(pipes, 2, MillisecondsUntil(deadline));
    if (ready <= 0) return ready < 0 && errno == EINTR;
    Drain(&out_fd_, &out_);
    Drain(&err_fd_, &err_);
    return true;
  }

  static void Drain(int* fd, std::string* text) {
    if (*fd < 0) return;
    pollfd one{*fd, POLLIN, 0};
    if (poll(&one, 1, 0) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(*fd, buffer, sizeof buffer);
    if (n > 0) {
      text->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(*fd);
      *fd = -1;
    }
  }

  bool Reap(bool block) {
    if (reaped_) return true;
    if (wait4(pid_, &status_, block ? 0 : WNOHANG, &usage_) == pid_) reaped_ = true;
    return reaped_;
  }

  // Waits until the process may have ended; false when the deadline passed.
  bool WaitForExit(Clock::time_point deadline) {
    if (pid_fd_ >= 0) {
      pollfd process{pid_fd_, POLLIN, 0};
      return poll(&process, 1, MillisecondsUntil(deadline)) != 0;
    }
    // Without process descriptors: look again a millisecond later.
    poll(nullptr, 0, 1);
    return true;
  }

  void Kill() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    Reap(true);
  }

  const pid_t pid_;
  int out_fd_;
  int err_fd_;
  int pid_fd_;
  int status_ = 0;
  rusage usage_{};
  bool reaped_ = false;
  std::string out_;
  std::string err_;
  size_t line_start_ = 0;
};

}  // namespace vyn::test

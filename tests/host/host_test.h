// What the host backend's tests start from: a folder of their own, a
// pseudo-terminal pair whose slave the backend opens as "COM3:" and whose
// master the test drives, and a backend made from settings text.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interface/driver_reset.h"
#include "platform/host/host_backend.h"
#include "support/bytes.h"
#include "support/fd_read.h"

namespace vyn::test {

// The event ring's window, as the host backend keeps it in memory.folder.
inline constexpr uint64_t kEventLogBase = 0x8009B000;
inline constexpr uint32_t kEventLogBytes = 0x8000;

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vynhw-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The test's end of a pseudo-terminal: what it writes, the backend reads from
// the slave, and the other way round.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) == 0) slave_path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && !slave_path_.empty(); }
  const std::string& slave_path() const { return slave_path_; }

  void Write(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the backend wrote: waits, at most `timeout`, until `count` bytes
  // came, and returns those that did.
  Bytes Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    return ReadWithDeadline(master_, count, timeout);
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_TRUE(pty_.ok()) << "no pseudo-terminal";
  }
  void TearDown() override {
    platform::Install(nullptr);
    ResetDriverState();
  }

  // A backend whose "COM3:" is the pty's slave and whose files and windows
  // live in the test's folder, with `extra` settings lines after those.
  platform::host::HostBackend& MakeBackend(const std::string& extra = "") {
    const std::string own = "[host]\nserial.COM3 = " + pty_.slave_path() +
                            "\nfiles.folder = " + FilesFolder() +
                            "\nmemory.folder = " + MemoryFolder() + "\n";
    host_ = std::make_unique<platform::host::HostBackend>(platform::Settings::Parse(own + extra));
    return *host_;
  }
  platform::host::HostBackend& host() { return *host_; }
  platform::SerialPorts& serial() { return *host_->backend().serial; }
  platform::System& system() { return *host_->backend().system; }

  std::string FilesFolder() const { return folder_.path() + "/files"; }
  std::string MemoryFolder() const { return folder_.path() + "/memory"; }

  PtyPair pty_;
  TempFolder folder_;

 private:
  std::unique_ptr<platform::host::HostBackend> host_;
};

// Puts a test's stand-in for a system request in place (through the
// backend's setter for it) and the one before back at the end of the scope.
template <typename Function>
class ScopedStandIn {
 public:
  ScopedStandIn(Function (*set)(Function), Function stand_in)
      : set_(set), previous_(set(stand_in)) {}
  ~ScopedStandIn() { set_(previous_); }
  ScopedStandIn(const ScopedStandIn&) = delete;
  ScopedStandIn& operator=(const ScopedStandIn&) = delete;

 private:
  Function (*set_)(Function);
  Function previous_;
};

// Milliseconds a call took, in real time.
template <typename F>
double MillisecondsOf(F&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// CPU time the calling thread has used so far, in milliseconds.
inline double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace vyn::test

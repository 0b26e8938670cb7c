// vynhw-engine as a process, with the test in the host's place: it talks to
// the engine over the line and drives the power and trigger lines in the
// window files the way the library's register writes do. Real time, every
// wait bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/map_io.h"
#include "board/power_lines.h"
#include "host/host_test.h"
#include "platform/host/io_space.h"
#include "support/child_process.h"
#include "support/fd_read.h"
#include "support/tool_run.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kReply = 2s;
constexpr const char* kLifetimeSeconds = "60";

const Bytes kSpeedChange = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11, 0xFD, 0x83};
const Bytes kRevisionRequest = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
const Bytes kAck = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};

// The host's end of the engine's pseudo-terminal, raw.
class HostEnd {
 public:
  explicit HostEnd(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
  }
  ~HostEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  bool ok() const { return fd_ >= 0; }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Bytes Read(size_t count, std::chrono::milliseconds timeout) {
    return ReadWithDeadline(fd_, count, timeout);
  }
  // What has arrived and not been read, without waiting.
  Bytes Pending() { return Read(256, 0ms); }

 private:
  const int fd_;
};

// The library's side of the board lines: register writes in the window
// files, through the same backend the library uses.
class Board {
 public:
  explicit Board(const std::string& folder)
      : io_(platform::Settings::Parse("[host]\nmemory.folder = " + folder + "\n")),
        power_(io_.Map(kPowerGpioBase, kGpioWindowBytes)),
        control_(io_.Map(kControlGpioBase, kGpioWindowBytes)) {}

  bool ok() const { return power_ != nullptr && control_ != nullptr; }
  void Drive(bool power_window, uint32_t line, bool high) {
    void* window = power_window ? power_ : control_;
    io_.Write32(window, kGpioOutputEnable, io_.Read32(window, kGpioOutputEnable) & ~line);
    io_.Write32(window, high ? kGpioSetDataOut : kGpioClearDataOut, line);
  }
  void Power(bool on) { Drive(true, kEnginePowerLine, on); }
  void Trigger(bool pulled) { Drive(false, kTriggerLine, !pulled); }

 private:
  platform::host::HostIoSpace io_;
  void* power_;
  void* control_;
};

class EngineToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  void TearDown() override {
    if (engine_) {
      EXPECT_EQ(engine_->Terminate(kProcessStop), 0) << engine_->err();
    }
  }

  // Starts the engine; the path it printed.
  std::string Start(std::vector<std::string> options) {
    options.insert(options.begin(), VYNHW_ENGINE_PROGRAM);
    options.insert(options.end(), {"--exit-after", kLifetimeSeconds, "--verbose"});
    engine_ = ChildProcess::Start(options);
    if (!engine_) return "";
    return engine_->ReadLine(kProcessStart).value_or("");
  }

  std::string MemoryFolder() const { return folder_.path() + "/memory"; }

  std::unique_ptr<ChildProcess> engine_;

 private:
  TempFolder folder_;
};

TEST_F(EngineToolTest, WithoutWindowsTheEngineIsPoweredFromTheStart) {
  HostEnd host(Start({}));
  ASSERT_TRUE(host.ok()) << engine_->err();
  host.Write(kSpeedChange);
  EXPECT_EQ(host.Read(kAck.size(), kReply), kAck);
}

TEST_F(EngineToolTest, FollowsThePowerAndTriggerLinesInTheWindowFiles) {
  HostEnd host(Start({"--windows", MemoryFolder()}));
  ASSERT_TRUE(host.ok()) << engine_->err();
  ASSERT_TRUE(engine_->WaitForError("starts unpowered", kProcessStart)) << engine_->err();
  host.Write(kRevisionRequest);  // unpowered: never answered

  Board board(MemoryFolder());
  ASSERT_TRUE(board.ok());
  board.Trigger(false);
  board.Power(true);
  ASSERT_TRUE(engine_->WaitForError("power on", kReply)) << engine_->err();
  host.Write(kSpeedChange);
  EXPECT_EQ(host.Read(kAck.size(), kReply), kAck);
  EXPECT_EQ(host.Pending(), Bytes{}) << "the request sent while unpowered got no reply";

  board.Trigger(true);
  EXPECT_TRUE(engine_->WaitForError("trigger pulled", kReply)) << engine_->err();
  board.Trigger(false);
  EXPECT_TRUE(engine_->WaitForError("trigger released", kReply)) << engine_->err();
  board.Power(false);
  EXPECT_TRUE(engine_->WaitForError("power off", kReply)) << engine_->err();
}

// How often `text` occurs in `log`.
size_t Count(const std::string& log, const std::string& text) {
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST_F(EngineToolTest, APulseBetweenTwoLooksIsNotLost) {
  HostEnd host(Start({"--windows", MemoryFolder()}));
  ASSERT_TRUE(host.ok()) << engine_->err();
  ASSERT_TRUE(engine_->WaitForError("starts unpowered", kProcessStart)) << engine_->err();
  Board board(MemoryFolder());
  ASSERT_TRUE(board.ok());
  board.Trigger(false);
  board.Power(true);
  ASSERT_TRUE(engine_->WaitForError("power on", kReply)) << engine_->err();
  // Each pulse is seen: as one pulse when it fell between two looks (the
  // latches), as two changes in the rare case a look fell inside it.
  const auto seen = [this](const char* pulse, const char* first, const char* second,
                           size_t before_first, size_t before_second) {
    const auto deadline = std::chrono::steady_clock::now() + kReply;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string& log = engine_->err();
      if (log.find(pulse) != std::string::npos) return true;
      if (Count(log, first) > before_first && Count(log, second) > before_second) return true;
      engine_->WaitForError("\x01", 20ms);  // only to collect what it wrote
    }
    return false;
  };
  // Quiet long enough for the engine to look only ten times a second.
  std::this_thread::sleep_for(400ms);
  size_t pulls = Count(engine_->err(), "trigger pulled\n");
  size_t releases = Count(engine_->err(), "trigger released\n");
  board.Trigger(true);
  board.Trigger(false);
  EXPECT_TRUE(seen("trigger pulled and released", "trigger pulled\n", "trigger released\n", pulls,
                   releases))
      << engine_->err();

  board.Trigger(true);
  ASSERT_TRUE(engine_->WaitForError("trigger pulled\n", kReply)) << engine_->err();
  std::this_thread::sleep_for(400ms);
  pulls = Count(engine_->err(), "trigger pulled\n");
  releases = Count(engine_->err(), "trigger released\n");
  board.Trigger(false);
  board.Trigger(true);
  EXPECT_TRUE(seen("trigger released and pulled again", "trigger released\n", "trigger pulled\n",
                   releases, pulls))
      << engine_->err();
}

TEST_F(EngineToolTest, ServesAnExistingDeviceAtTheEnginesSpeed) {
  PtyPair line;
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(Start({"--device", line.slave_path()}), line.slave_path());
  EXPECT_TRUE(engine_->WaitForError("has no modem lines", kProcessStart)) << engine_->err();

  line.Write(kSpeedChange);
  EXPECT_EQ(line.Read(kAck.size(), kReply), kAck);
  ASSERT_TRUE(engine_->WaitForError("speed 115200", kReply)) << engine_->err();
  line.Write(kRevisionRequest);
  const Bytes reply = line.Read(19, kReply);
  ASSERT_EQ(reply.size(), 19u);
  EXPECT_EQ(std::string(reply.begin() + 4, reply.end() - 2), "Ver. TM06J03m");

  // Before the device goes away: a line that hangs up ends the engine with 1.
  EXPECT_EQ(engine_->Terminate(kProcessStop), 0) << engine_->err();
  engine_.reset();
}

TEST_F(EngineToolTest, EndsOnItsOwnAfterExitAfter) {
  engine_ = ChildProcess::Start({VYNHW_ENGINE_PROGRAM, "--exit-after", "1"});
  ASSERT_NE(engine_, nullptr);
  EXPECT_EQ(engine_->Wait(kProcessStop), 0) << engine_->err();
  engine_.reset();
}

TEST_F(EngineToolTest, RefusesBadOptions) {
  const std::vector<std::vector<std::string>> cases = {
      {"--exit-after", "soon"},
      {"--exit-after", "-1"},
      {"--bogus"},
      {"--scenario", "/nonexistent/engine.scn"},
      {"--scenario", "/tmp"},  // a folder is not a scenario
      {"--scenario", "/dev/zero"},
      {"--device", "/nonexistent/tty"},
  };
  for (const std::vector<std::string>& options : cases) {
    SCOPED_TRACE(options.front() + " " + options.back());
    std::vector<std::string> argv = options;
    argv.insert(argv.begin(), VYNHW_ENGINE_PROGRAM);
    const std::unique_ptr<ChildProcess> engine = ChildProcess::Start(argv);
    ASSERT_NE(engine, nullptr);
    const std::optional<int> status = engine->Wait(kProcessStop);
    EXPECT_TRUE(status == 1 || status == 2) << engine->err();
    EXPECT_EQ(engine->out(), "") << "no path printed";
  }
}

}  // namespace
}  // namespace vyn::test

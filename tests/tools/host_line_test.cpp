// vynhw on the host backend against vynhw-engine on a pseudo-terminal, both
// as processes, in real time: repeated reads, the end on a signal (read from
// the window files the two share), the causes of failures, and the engine's
// quiet while idle. Every wait is bounded.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/map_io.h"
#include "board/power_lines.h"
#include "host/host_test.h"
#include "platform/host/io_space.h"
#include "support/child_process.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Longest wait for one line from a child process, on its output or its error stream. A child that
// stays silent fails the test here instead of hanging it.
constexpr auto kStart = 5s;
// Has to exceed the 18 s or so that a bring-up with no answer spends on its retries, because the
// failure cases wait for a whole run of the tool.
constexpr auto kToolRun = 30s;
constexpr auto kStop = 5s;
// Offset of the output level register inside a GPIO window. LineHigh reads it together with the
// output enable register.
constexpr uint32_t kGpioDataOut = 0x13C;

// One barcode that repeats, so a single entry feeds any number of reads. The tests recognise its
// delivery as *ABC1* in the tool's output.
constexpr const char* kEngineScenario =
    "[engine]\nrepeat_barcodes = yes\nscan_time_ms = 30\n"
    "[barcode]\ncode_type = 0x01\ndata = ABC1\n";

// What one finished run of the tool left behind. The status stays -1 when the process did not
// start or gave no exit status within kToolRun.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class HostLineTest : public ::testing::Test {
 protected:
  // Without a folder every Path would begin at the file system's root, so a fatal failure here
  // keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  // Also checks that the engine ends cleanly: status 0 after a request to stop. A test that has
  // already stopped its engine resets engine_ so that this is skipped.
  void TearDown() override {
    if (engine_) {
      EXPECT_EQ(engine_->Terminate(kStop), 0) << engine_->err();
    }
  }

  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  // The stream is a temporary, so the file is flushed and closed before the path is returned and a
  // child can read it at once.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }

  // Starts the engine watching the memory folder; writes settings that
  // point the library at it. The settings file's path.
  std::string StartEngine(const std::vector<std::string>& extra = {}) {
    // The engine and the tool must use the same window folder, as that is where power and trigger
    // lines pass between them. --exit-after limits the engine's life even if TearDown does not get
    // to run.
    std::vector<std::string> argv = {VYNHW_ENGINE_PROGRAM,
                                     "--windows",
                                     Path("memory"),
                                     "--scenario",
                                     Write("engine.scn", kEngineScenario),
                                     "--exit-after",
                                     "60"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    engine_ = ChildProcess::Start(argv);
    if (!engine_) return "";
    // The engine's first output line is the path of its pseudo-terminal. No line within kStart
    // leaves pty_ empty, which the tests check before they go on.
    pty_ = engine_->ReadLine(kStart).value_or("");
    // COM3 is mapped to the engine's terminal, and CTS is assumed because a pseudo-terminal has no
    // modem lines. The memory folder is relative here while the engine was given Path("memory"),
    // so both meet only if the name resolves beside the settings file.
    return Write("reader.conf", "backend = host\n[host]\nserial.COM3 = " + pty_ +
                                    "\nserial.assume_cts = yes\nmemory.folder = memory\n"
                                    "files.folder = files\n");
  }

  // Runs the tool to its end and collects everything it wrote. A test that has to signal the tool
  // or read its output while it runs starts the child itself.
  ToolRun Tool(std::vector<std::string> arguments, const std::string& settings = "") {
    arguments.insert(arguments.begin(), VYNHW_TOOL_PROGRAM);
    std::vector<std::string> environment = {"VYNHW_SETTINGS=" + settings};
    // No serial port is set in this fallback, so such a run names its port with --port. The memory
    // folder still keeps the window files inside the test's own folder.
    if (settings.empty())
      environment = {"VYNHW_SETTINGS=" + Write("plain.conf", "[host]\nmemory.folder = memory\n")};
    const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(arguments, environment);
    if (!tool) return {};
    // Wait comes before out and err are taken, so that the texts are those of the whole run.
    const std::optional<int> status = tool->Wait(kToolRun);
    return {status.value_or(-1), tool->out(), tool->err()};
  }

  // Whether the library drives the line high, as the engine reads it.
  bool LineHigh(uint64_t base, uint32_t line) {
    // Opens the window files through the library's own host I/O space, on the same folder as the
    // tool and the engine, so no file layout is repeated here.
    platform::host::HostIoSpace io(
        platform::Settings::Parse("[host]\nmemory.folder = " + Path("memory") + "\n"));
    void* window = io.Map(base, kGpioWindowBytes);
    // A window that cannot be mapped reads as not high.
    if (window == nullptr) return false;
    // The enable bit is active low: 0 means the pin is driven. For a line mask of 0x4, enable 0x0
    // with data 0x4 is high, while enable 0x4 is not, whatever the data register holds.
    const bool high = (io.Read32(window, kGpioOutputEnable) & line) == 0 &&
                      (io.Read32(window, kGpioDataOut) & line) != 0;
    io.Unmap(window, kGpioWindowBytes);
    return high;
  }

  // Declared first and therefore destroyed last, after the engine_ object that works in it.
  TempFolder folder_;
  std::unique_ptr<ChildProcess> engine_;
  // Terminal path as the engine printed it, or empty if it printed none.
  std::string pty_;
};

TEST_F(HostLineTest, TenReadsInARowAreTenDeliveries) {
  const std::string settings = StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  const ToolRun run = Tool({"read", "--count", "10"}, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("backend:               host\n"));
  EXPECT_THAT(run.out, HasSubstr("configuration:         default\n")) << "no demo on a real line";
  // The leading line break pins the summary to the start of a line. The text after the rejected
  // count is left open.
  EXPECT_THAT(run.out, HasSubstr("\n10 reads: 10 delivered, 0 rejected"));
  EXPECT_THAT(run.out, HasSubstr("*ABC1*")) << "the default keeps Code 39's check character";
}

// The expected status is 128 plus the signal's number: 2 for SIGINT gives 130, 15 for SIGTERM
// gives 143 and 1 for SIGHUP gives 129.
TEST_F(HostLineTest, ASignalMidReadReleasesTheTriggerAndPowersDown) {
  struct Case {
    int signal_number;
    int status;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal_number);
    const std::string settings = StartEngine();
    ASSERT_FALSE(pty_.empty()) << engine_->err();
    // The count is far more than can finish in the time allowed, so the signal is sure to arrive
    // during the run.
    const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(
        {VYNHW_TOOL_PROGRAM, "read", "--count", "100000"}, {"VYNHW_SETTINGS=" + settings});
    ASSERT_NE(tool, nullptr);
    // Once reads are under way, the trigger is pulled for most of the time.
    std::optional<std::string> line;
    // Skips the heading lines up to the first delivered barcode. The loop also ends when no line
    // comes in time, and the assertion after it tells the two apart.
    while ((line = tool->ReadLine(kStart)) && line->find("*ABC1*") == std::string::npos) {
    }
    ASSERT_TRUE(line.has_value()) << tool->err();
    ASSERT_TRUE(LineHigh(kPowerGpioBase, kEnginePowerLine)) << "powered while reading";
    kill(tool->pid(), c.signal_number);
    // The lines and the log are looked at only after the process has ended, so its shutdown is
    // complete by then.
    EXPECT_EQ(tool->Wait(kToolRun), c.status) << tool->err();
    EXPECT_FALSE(LineHigh(kPowerGpioBase, kEnginePowerLine)) << "the engine is powered down";
    EXPECT_FALSE(LineHigh(kControlGpioBase, kTriggerLine)) << "an unpowered engine's lines are low";
    // Newest first: the power-off that ended the run, after a trigger release.
    const ToolRun log = Tool({"log", "--count", "3"}, settings);
    // The pattern wants the three records on consecutive lines. [^\n]* cannot cross a line end, so
    // another record in between would make the match fail.
    EXPECT_TRUE(std::regex_search(
        log.out, std::regex("power-off-end[^\n]*\n[^\n]*power-off-begin[^\n]*\n[^\n]*trigger-off")))
        << log.out;
    // Stopped inside the loop because the next signal gets a fresh engine. The reset keeps
    // TearDown from stopping the last one twice.
    EXPECT_EQ(engine_->Terminate(kStop), 0) << engine_->err();
    engine_.reset();
  }
}

TEST_F(HostLineTest, FailuresNameTheirCauseAndAHint) {
  const std::string regular = Write("regular", "");
  std::filesystem::create_directories(Path("folder"));
  PtyPair held;
  ASSERT_TRUE(held.ok());
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
  const int holder = ::open(held.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The lock belongs to this open descriptor, so holder has to stay open until the last case has
  // run. It is what makes the port count as busy for the tool.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::string port;
    std::string cause;
    std::string hint;
  };
  // The four causes carry the system's texts for ENOENT, ENOTTY, EISDIR and EBUSY. Each has a hint
  // of its own, since the remedy differs.
  const Case cases[] = {
      {Path("nope"), "cannot open " + Path("nope") + ": No such file or directory",
       "no such device; a USB adapter's stable name is in /dev/serial/by-id/"},
      {regular, "cannot open " + regular + ": Inappropriate ioctl for device",
       "this is not a serial device"},
      {Path("folder"), "cannot open " + Path("folder") + ": Is a directory",
       "give a serial device, not a folder"},
      {held.slave_path(), "cannot open " + held.slave_path() + ": Device or resource busy",
       "another process holds the port; 'fuser " + held.slave_path() + "' shows which"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool({"info", "--port", c.port});
    EXPECT_EQ(run.status, 1) << c.port;
    EXPECT_THAT(run.out, HasSubstr("engine works:      no\n"));
    // The line break after the cause pins the message to its end, while the hint below may go on
    // past the text compared.
    EXPECT_THAT(run.err, HasSubstr("vynhw info: " + c.cause + "\n"));
    EXPECT_THAT(run.err, HasSubstr("vynhw info:   hint: " + c.hint));
    // The same failure again as JSON. The match begins at the opening of the array, so the cause
    // must be its first entry.
    const ToolRun json = Tool({"info", "--port", c.port, "--json"});
    EXPECT_THAT(json.out, HasSubstr("\"failures\":[{\"message\":\"" + c.cause + "\","));
  }
  ::close(holder);

  // Nobody can create a folder in /proc, not even root, so this case holds whatever user runs the
  // test.
  const std::string unwritable =
      Write("unwritable.conf", "[host]\nmemory.folder = /proc/vynhw-nowhere\n");
  const ToolRun run = Tool({"info", "--port", Path("nope")}, unwritable);
  EXPECT_THAT(run.err, HasSubstr("vynhw info: cannot map the window file /proc/vynhw-nowhere/"));
  EXPECT_THAT(run.err, HasSubstr("hint: memory.folder in [host] must be a folder you may write"));
}

TEST_F(HostLineTest, APseudoTerminalWithoutAssumeCtsIsNamedAtOnceAndASignalEndsTheBringUp) {
  PtyPair line;  // nobody answers, and it has no modem lines
  ASSERT_TRUE(line.ok());
  const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(
      {VYNHW_TOOL_PROGRAM, "info", "--port", line.slave_path()},
      {"VYNHW_SETTINGS=" + Write("plain.conf", "[host]\nmemory.folder = memory\n")});
  ASSERT_NE(tool, nullptr);
  // Looks at the error stream while the tool is still running. kStart is well below the time the
  // retries take, so a message that came only at their end would be too late.
  EXPECT_TRUE(tool->WaitForError(line.slave_path() +
                                     " is a pseudo-terminal, which has no modem lines: add "
                                     "--assume-cts",
                                 kStart))
      << tool->err();
  // The bring-up's retries would take some 18 s; the signal ends them.
  std::this_thread::sleep_for(300ms);
  const auto signalled = std::chrono::steady_clock::now();
  kill(tool->pid(), SIGTERM);
  EXPECT_EQ(tool->Wait(kToolRun), 143) << tool->err();
  // Three seconds is far below the 18 s of a full bring-up, so a tool that finished its retries
  // before obeying the signal fails here, although Wait would have allowed it.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);
  // The interrupted run must still report why the line could not be used.
  EXPECT_THAT(tool->err(), HasSubstr("cannot drive RTS or read CTS on " + line.slave_path()));
  EXPECT_THAT(tool->err(), HasSubstr("hint: a pseudo-terminal or an adapter without modem lines"));
}

// Context switches of a process: one per wake-up while it only waits.
uint64_t ContextSwitches(pid_t pid) {
  // A process that is gone has no such file; the loop then reads nothing and the total is 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  uint64_t total = 0;
  for (std::string line; std::getline(status, line);) {
    // Matches both the voluntary and the nonvoluntary counter, which are added up: 12 and 3 give
    // 15.
    if (line.find("ctxt_switches:") == std::string::npos) continue;
    // stoull skips the blanks between the colon and the number.
    total += std::stoull(line.substr(line.find(':') + 1));
  }
  return total;
}

TEST_F(HostLineTest, AnIdleEngineSleeps) {
  // The settings path is not needed, as no tool runs and the engine is left alone.
  StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  std::this_thread::sleep_for(400ms);  // past the busy spell of its start
  const uint64_t before = ContextSwitches(engine_->pid());
  std::this_thread::sleep_for(1s);
  // The limit leaves half as much again above the expected ten. An engine that polled every 10 ms
  // would reach about 100.
  EXPECT_LE(ContextSwitches(engine_->pid()) - before, 15u) << "about ten wake-ups a second";
}

}  // namespace
}  // namespace vyn::test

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
#include "support/engine_folder_test.h"
#include "support/tool_run.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Offset of the output level register inside a GPIO window. LineHigh reads it together with the
// output enable register.
constexpr uint32_t kGpioDataOut = 0x13C;

// One barcode that repeats, so a single entry feeds any number of reads. The tests recognise its
// delivery as *ABC1* in the tool's output.
constexpr const char* kEngineScenario =
    "[engine]\nrepeat_barcodes = yes\nscan_time_ms = 30\n"
    "[barcode]\ncode_type = 0x01\ndata = ABC1\n";

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The CPU time a running process has used so far, user and system.
std::chrono::milliseconds CpuTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The fields after the command's closing parenthesis; utime and stime are
  // the 14th and 15th of the line.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  uint64_t ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) ticks += std::stoull(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK)));
}

// Whether some process holds an flock() on `device`.
bool Locked(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  return locked;
}

// Starts a process ("sleep") that holds `device` open as its standard input,
// and with `lock` an flock() on it too, once it does.
std::unique_ptr<ChildProcess> HoldOpen(const std::string& device, bool lock = false) {
  const std::string command =
      lock ? "exec < " + device + " && flock -x 0 && exec sleep 60" : "exec sleep 60 < " + device;
  std::unique_ptr<ChildProcess> holder = ChildProcess::Start({"/bin/sh", "-c", command});
  if (!holder) return nullptr;
  const std::string input = "/proc/" + std::to_string(holder->pid()) + "/fd/0";
  for (int look = 0; look < 500; ++look) {
    std::error_code ignored;
    const bool held = std::filesystem::read_symlink(input, ignored) == device &&
                      ProcessName(holder->pid()) == "sleep" && (!lock || Locked(device));
    if (held) return holder;
    std::this_thread::sleep_for(10ms);
  }
  return nullptr;
}

class HostLineTest : public EngineFolderTest {
 protected:
  // Starts the engine watching the memory folder; writes settings that
  // point the library at it. The settings file's path.
  std::string StartEngine(const std::vector<std::string>& extra = {},
                          const std::string& scenario = kEngineScenario) {
    return Settings(StartEngineOnly(extra, scenario));
  }
  // The same, with the settings naming a symbolic link to the engine's
  // pseudo-terminal, as a /dev/serial/by-id name is one.
  std::string StartEngineBehindALink() {
    const std::string pty = StartEngineOnly({}, kEngineScenario);
    if (pty.empty() || !Relink(pty)) return "";
    return Settings(Path("by-id-link"));
  }
  // Points the link at `target` in one step, as udev does.
  bool Relink(const std::string& target) {
    std::error_code ignored;
    std::filesystem::remove(Path("link.new"), ignored);
    std::filesystem::create_symlink(target, Path("link.new"), ignored);
    return std::rename(Path("link.new").c_str(), Path("by-id-link").c_str()) == 0;
  }
  // Starts the engine (a new one on a new pseudo-terminal); its pty.
  std::string StartEngineOnly(const std::vector<std::string>& extra, const std::string& scenario) {
    std::vector<std::string> argv = {VYNHW_ENGINE_PROGRAM,
                                     "--windows",
                                     Path("memory"),
                                     "--scenario",
                                     Write("engine.scn", scenario),
                                     "--exit-after",
                                     "60"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    engine_ = ChildProcess::Start(argv);
    if (!engine_) return "";
    pty_ = engine_->ReadLine(kProcessStart).value_or("");
    return pty_;
  }
  std::string Settings(const std::string& port) {
    return Write("reader.conf", "backend = host\n[host]\nserial.COM3 = " + port +
                                    "\nserial.assume_cts = yes\nmemory.folder = memory\n"
                                    "files.folder = files\n");
  }
  // Starts the tool with `arguments` and waits until it delivered its first
  // read; nullptr when it did not.
  std::unique_ptr<ChildProcess> StartReading(const std::vector<std::string>& arguments,
                                             const std::string& settings) {
    std::vector<std::string> argv = {VYNHW_TOOL_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::unique_ptr<ChildProcess> tool = ChildProcess::Start(argv, {"VYNHW_SETTINGS=" + settings});
    if (!tool) return nullptr;
    const bool delivered = Delivers(*tool);
    EXPECT_TRUE(delivered) << tool->err();
    return delivered ? std::move(tool) : nullptr;
  }
  // Whether the reading tool shows its next delivered read.
  static bool Delivers(ChildProcess& tool) {
    std::optional<std::string> line;
    while ((line = tool.ReadLine(kProcessStart)) && line->find("*ABC1*") == std::string::npos) {
    }
    return line.has_value();
  }
  // Starts a read of 20 with --reconnect, then takes the device's link away,
  // as udev takes a by-id link away, and ends the device under it; nullptr
  // unless the tool then waits for the device. The link goes first: once the
  // engine ends, its pseudo-terminal's number is free for another test's,
  // which a link left behind for a moment could lead the tool to.
  std::unique_ptr<ChildProcess> ReconnectingAfterTheDeviceWent() {
    const std::string settings = StartEngineBehindALink();
    EXPECT_FALSE(settings.empty()) << (engine_ ? engine_->err() : "");
    std::unique_ptr<ChildProcess> tool =
        settings.empty()
            ? nullptr
            : StartReading({"read", "--count", "20", "--reconnect", "--json"}, settings);
    if (!tool) return nullptr;
    std::filesystem::remove(Path("by-id-link"));
    StopEngine();
    const bool waiting = tool->WaitForError("waiting up to 60 s for it", kProcessStart);
    EXPECT_TRUE(waiting) << tool->err();
    return waiting ? std::move(tool) : nullptr;
  }
  // Ends the engine the way a pulled adapter ends a line: the far end is gone.
  void StopEngine() {
    ASSERT_NE(engine_, nullptr);
    EXPECT_EQ(engine_->Terminate(kProcessStop), 0) << engine_->err();
    engine_.reset();
  }

  ToolRun Tool(std::vector<std::string> arguments, const std::string& settings = "") {
    arguments.insert(arguments.begin(), VYNHW_TOOL_PROGRAM);
    std::vector<std::string> environment = {"VYNHW_SETTINGS=" + settings};
    if (settings.empty())
      environment = {"VYNHW_SETTINGS=" + Write("plain.conf", "[host]\nmemory.folder = memory\n")};
    return RunTool(arguments, environment);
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

TEST_F(HostLineTest, ASignalMidReadReleasesTheTriggerAndPowersDown) {
  struct Case {
    int signal_number;
    int status;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal_number);
    const std::string settings = StartEngine();
    ASSERT_FALSE(pty_.empty()) << engine_->err();
    // Once reads are under way, the trigger is pulled for most of the time.
    const std::unique_ptr<ChildProcess> tool =
        StartReading({"read", "--count", "100000"}, settings);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(LineHigh(kPowerGpioBase, kEnginePowerLine)) << "powered while reading";
    kill(tool->pid(), c.signal_number);
    EXPECT_EQ(tool->Wait(kToolRunLimit), c.status) << tool->err();
    EXPECT_FALSE(LineHigh(kPowerGpioBase, kEnginePowerLine)) << "the engine is powered down";
    EXPECT_FALSE(LineHigh(kControlGpioBase, kTriggerLine)) << "an unpowered engine's lines are low";
    // Newest first: the power-off that ended the run, after a trigger release.
    const ToolRun log = Tool({"log", "--count", "3"}, settings);
    EXPECT_TRUE(std::regex_search(
        log.out, std::regex("power-off-end[^\n]*\n[^\n]*power-off-begin[^\n]*\n[^\n]*trigger-off")))
        << log.out;
    EXPECT_EQ(engine_->Terminate(kProcessStop), 0) << engine_->err();
    engine_.reset();
  }
}

TEST_F(HostLineTest, FailuresNameTheirCauseAndAHint) {
  const std::string regular = Write("regular", "");
  std::filesystem::create_directories(Path("folder"));
  PtyPair held;
  ASSERT_TRUE(held.ok());
  const std::unique_ptr<ChildProcess> holder = HoldOpen(held.slave_path(), true);
  ASSERT_NE(holder, nullptr);
  struct Case {
    std::string port;
    std::string cause;
    std::string hint;
  };
  const Case cases[] = {
      {Path("nope"), "cannot open " + Path("nope") + ": No such file or directory",
       "no such device; a USB adapter's stable name is in /dev/serial/by-id/"},
      {regular, "cannot open " + regular + ": Inappropriate ioctl for device",
       "this is not a serial device"},
      {Path("folder"), "cannot open " + Path("folder") + ": Is a directory",
       "give a serial device, not a folder"},
      {held.slave_path(),
       "cannot open " + held.slave_path() + ": Device or resource busy (held by process " +
           std::to_string(holder->pid()) + " (sleep))",
       "another process holds the port; 'fuser " + held.slave_path() + "' shows which"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool({"info", "--port", c.port, "--assume-cts"});
    EXPECT_EQ(run.status, 1) << c.port;
    EXPECT_THAT(run.out, HasSubstr("engine works:      no\n"));
    EXPECT_THAT(run.out, HasSubstr("port:              not opened\n")) << "no speed, no wire time";
    EXPECT_THAT(run.err, HasSubstr("vynhw info: " + c.cause));
    EXPECT_THAT(run.err, HasSubstr("vynhw info:   hint: " + c.hint));
    EXPECT_THAT(run.err, Not(HasSubstr("Excep@K"))) << "debugger lines need --verbose";
    const ToolRun json = Tool({"info", "--port", c.port, "--assume-cts", "--json"});
    EXPECT_THAT(json.out, HasSubstr("\"port_opened\":false,"));
    EXPECT_THAT(json.out, HasSubstr("\"baud_rate\":null,\"bring_up_ms\":null,"));
    EXPECT_THAT(json.out, HasSubstr("\"exit_status\":1,\"failures\":[{\"message\":\"" + c.cause));
    // read says the same: nothing went over a wire that never opened.
    const ToolRun read = Tool({"read", "--port", c.port, "--assume-cts"});
    EXPECT_EQ(read.status, 1) << c.port;
    EXPECT_THAT(read.out, HasSubstr("\nport: not opened\n"));
    EXPECT_THAT(read.out, Not(HasSubstr("wire time")));
    EXPECT_THAT(read.err, HasSubstr("vynhw read: " + c.cause));
    const ToolRun read_json = Tool({"read", "--port", c.port, "--assume-cts", "--json"});
    EXPECT_THAT(read_json.out, HasSubstr("\"port_opened\":false,\"wire_ms\":null,"));
  }
  EXPECT_THAT(Tool({"info", "--port", Path("nope"), "--verbose"}).err,
              HasSubstr("Excep@K,1,[VYN] changing baudrate failed"));

  const std::string unwritable =
      Write("unwritable.conf", "[host]\nmemory.folder = /proc/vynhw-nowhere\n");
  const ToolRun run = Tool({"info", "--port", Path("nope")}, unwritable);
  EXPECT_THAT(run.err, HasSubstr("vynhw info: cannot map the window file /proc/vynhw-nowhere/"));
  EXPECT_THAT(run.err, HasSubstr("hint: memory.folder in [host] must be a folder you may write"));
}

TEST_F(HostLineTest, APseudoTerminalWithoutAssumeCtsStopsBeforeTheBringUp) {
  PtyPair line;
  ASSERT_TRUE(line.ok());
  for (const char* command : {"info", "read"}) {
    const ToolRun run = Tool({command, "--port", line.slave_path()});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.err, std::string("vynhw ") + command + ": " + line.slave_path() +
                           " is a pseudo-terminal, which has no modem lines: add --assume-cts "
                           "(serial.assume_cts = yes in [host])\n");
    EXPECT_EQ(run.out, "") << "nothing was started";
  }
}

// Nobody answers, and another process holds the device open: the causes
// come in order with the holder named; a signal ends the bring-up's
// retries at once, and says so.
TEST_F(HostLineTest, ABringUpNobodyAnswersNamesTheOtherHolderAndASignalEndsIt) {
  PtyPair line;
  ASSERT_TRUE(line.ok());
  const std::unique_ptr<ChildProcess> holder = HoldOpen(line.slave_path());
  ASSERT_NE(holder, nullptr);
  const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(
      {VYNHW_TOOL_PROGRAM, "info", "--port", line.slave_path(), "--assume-cts", "--json"},
      {"VYNHW_SETTINGS=" + Write("plain.conf", "[host]\nmemory.folder = memory\n")});
  ASSERT_NE(tool, nullptr);
  // The bring-up's first command; its retries would take some 18 s.
  ASSERT_FALSE(line.Read(1, kProcessStart).empty()) << tool->err();
  const auto signalled = std::chrono::steady_clock::now();
  kill(tool->pid(), SIGTERM);
  EXPECT_EQ(tool->Wait(kToolRunLimit), 143) << tool->err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, kProcessStop);
  EXPECT_EQ(tool->err(), "vynhw info: interrupted by SIGTERM\n");
  EXPECT_THAT(tool->out(), HasSubstr("\"interrupted\":\"SIGTERM\",\"exit_status\":143,"));
  EXPECT_THAT(tool->out(),
              HasSubstr("\"message\":\"the engine did not answer on " + line.slave_path() +
                        ": not one byte came back; also held open by process " +
                        std::to_string(holder->pid()) + " (sleep)\""));
  EXPECT_THAT(tool->out(), HasSubstr("the likely causes, in order: " + line.slave_path() +
                                     " is not the engine's port; the engine is not powered; "
                                     "another program reads the port"));
}

// The bench: one program reads while a second starts with the same
// settings. The second is refused before it writes a register, so the
// first one's engine is never powered off under it. The first reads until
// a signal ends it: a count could run out before the second is done on a
// loaded machine.
TEST_F(HostLineTest, ASecondProgramIsRefusedBeforeItTouchesTheTerminal) {
  const std::string settings = StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  const std::unique_ptr<ChildProcess> first = StartReading({"read", "--count", "100000"}, settings);
  ASSERT_NE(first, nullptr);
  // "process 1234 (vynhw)", as the system names it (under an emulator, the emulator).
  const std::string holder =
      "process " + std::to_string(first->pid()) + " (" + ProcessName(first->pid()) + ")";
  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"info"}, {"read", "--count", "1"}}) {
    const ToolRun run = Tool(second, settings);
    EXPECT_EQ(run.status, 1) << second[0];
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nLSCHwInit: +1\n"))) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nport: +not opened\n"))) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("wire")));
    EXPECT_THAT(run.err, HasSubstr("another program drives the terminal in " + Path("memory") +
                                   ": held by " + holder + "\n"));
  }
  const ToolRun doctor = Tool({"doctor"}, settings);
  EXPECT_EQ(doctor.status, 1);
  EXPECT_THAT(doctor.out,
              HasSubstr("fail  memory.folder  " + Path("memory") + ": driven by " + holder + "\n"));
  // Reads after the refusals are delivered too; every read is, but the one
  // the signal breaks off.
  EXPECT_TRUE(Delivers(*first)) << first->err();
  kill(first->pid(), SIGINT);
  EXPECT_EQ(first->Wait(kToolRunLimit), 130) << first->err();
  std::smatch tally;
  ASSERT_TRUE(std::regex_search(first->out(), tally,
                                std::regex("\n([0-9]+) reads: ([0-9]+) delivered, 0 rejected, "
                                           "0 power-cycled, ([01]) without a result\n")))
      << first->out();
  EXPECT_EQ(std::stoi(tally[1]), std::stoi(tally[2]) + std::stoi(tally[3]));
  EXPECT_EQ(Tool({"info"}, settings).status, 0) << "the lock went with the first program";
}

TEST_F(HostLineTest, AVanishedDeviceEndsTheReadsAtOnce) {
  const std::string settings = StartEngineBehindALink();
  ASSERT_FALSE(settings.empty()) << (engine_ ? engine_->err() : "");
  const std::unique_ptr<ChildProcess> tool =
      StartReading({"read", "--count", "1000", "--timeout", "2000"}, settings);
  ASSERT_NE(tool, nullptr);
  // Measured from the hang-up on: the start and the bring-up before it cost
  // what the machine (or an emulator) makes them cost.
  const std::chrono::milliseconds before = CpuTime(tool->pid());
  StopEngine();
  EXPECT_EQ(tool->Wait(kToolRunLimit), 1) << tool->err();
  EXPECT_THAT(tool->err(), HasSubstr("vynhw read: the line hung up: " + Path("by-id-link") + ": "));
  EXPECT_THAT(tool->err(), HasSubstr("hint: the device went away"));
  EXPECT_THAT(tool->out(), Not(HasSubstr("(no result)"))) << "no read waits on a dead line";
  // Before, each dead read spun for its whole time-out, 1000 of them.
  EXPECT_LT(tool->cpu_time() - before, 2s);
}

// The JSON object of a run's first reconnection, with `rest` after its path.
std::regex FirstReconnection(const std::string& rest) {
  return std::regex("\\{\"reconnection\":1,\"path\":\"[^\"]*by-id-link\"," + rest + "\\}");
}

TEST_F(HostLineTest, WithReconnectADeviceThatComesBackBehindItsLinkGoesOnWithTheCount) {
  const std::unique_ptr<ChildProcess> tool = ReconnectingAfterTheDeviceWent();
  ASSERT_NE(tool, nullptr);
  // Away for a while, as a replugged adapter is; the tool waits meanwhile,
  // sleeping rather than spinning.
  const std::chrono::milliseconds before = CpuTime(tool->pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(CpuTime(tool->pid()) - before, 300ms) << "for one second away";
  // A new device, on whatever pseudo-terminal the system hands out.
  ASSERT_FALSE(StartEngineOnly({}, kEngineScenario).empty());
  ASSERT_TRUE(Relink(pty_));
  EXPECT_EQ(tool->Wait(kToolRunLimit), 0) << tool->err();
  EXPECT_TRUE(std::regex_search(
      tool->out(), FirstReconnection("\"back\":true,\"waited_ms\":[0-9]+,\"power_up_result\":0,"
                                     "\"configuration_result\":0")))
      << tool->out();
  EXPECT_THAT(tool->out(), HasSubstr("{\"reads\":20,\"delivered\":20,"));
  EXPECT_THAT(tool->out(),
              HasSubstr("\"reconnections\":1,\"interrupted\":null,\"exit_status\":0,"));
}

// A download that did its job lists no failure: the s-mode command that ends
// it goes unanswered by design, and the engine answers again after it.
TEST_F(HostLineTest, ACompletedFlashListsNoFailures) {
  const std::string settings = StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  std::string image = "Ver. TM11K07\r\n";
  image.resize(200, 'A');
  const ToolRun run = Tool({"flash", Write("image.bin", image), "--json"}, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\"result\":0,\"completed\":true,"));
  EXPECT_THAT(run.out, HasSubstr("\"firmware_version\":\"Ver. TM11K07\","));
  EXPECT_THAT(run.out, HasSubstr("\"interrupted\":null,\"exit_status\":0,\"failures\":[]}"));
}

// The device stays away while --reconnect waits (a signal ends the wait
// here, as its minute would): the reconnection gives no results of calls it
// never made, and the hint does not send the user to --reconnect.
TEST_F(HostLineTest, WithReconnectADeviceThatStaysAwayIsReportedAsNotBack) {
  const std::unique_ptr<ChildProcess> tool = ReconnectingAfterTheDeviceWent();
  ASSERT_NE(tool, nullptr);
  kill(tool->pid(), SIGINT);
  EXPECT_EQ(tool->Wait(kToolRunLimit), 130) << tool->err();
  EXPECT_TRUE(std::regex_search(
      tool->out(), FirstReconnection("\"back\":false,\"waited_ms\":[0-9]+,\"power_up_result\":null,"
                                     "\"configuration_result\":null")))
      << tool->out();
  EXPECT_THAT(tool->out(), HasSubstr("did not come back while --reconnect waited for it"));
  EXPECT_THAT(tool->out(), Not(HasSubstr("waits for it to come back")));
}

// A stop signal during a download lets it run to its end, which leaves the
// engine with working firmware, and then ends the command as the signal asks.
TEST_F(HostLineTest, SigintDuringAFlashLetsTheDownloadFinish) {
  const std::string settings = StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  std::string image = "Ver. TM11K07\r\n";
  image.resize(200, 'A');
  const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(
      {VYNHW_TOOL_PROGRAM, "flash", Write("image.bin", image)}, {"VYNHW_SETTINGS=" + settings});
  ASSERT_NE(tool, nullptr);
  std::optional<std::string> line;
  while ((line = tool->ReadLine(kProcessStart)) && line->rfind("progress 0/", 0) != 0) {
  }
  ASSERT_TRUE(line.has_value()) << tool->out() << tool->err();
  kill(tool->pid(), SIGINT);
  ASSERT_TRUE(tool->WaitForError(
      "vynhw flash: interrupted by SIGINT: finishing the download before stopping\n", kProcessStop))
      << "said at once: " << tool->err();
  EXPECT_EQ(tool->Wait(kToolRunLimit), 130) << tool->err();
  EXPECT_THAT(tool->out(), HasSubstr("download result: 0 (completed)\n"));
  EXPECT_THAT(tool->out(), HasSubstr("revision:        Ver. TM11K07\n"));
  EXPECT_THAT(tool->err(), HasSubstr("vynhw flash: interrupted by SIGINT\n"));
}

TEST_F(HostLineTest, SigintEndsACalibrationOfManyPollsWithinASecond) {
  const std::string settings = StartEngine(
      {"--verbose"}, std::string(kEngineScenario) + "[engine.calibration]\ninterval_ms = 600000\n");
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  const std::unique_ptr<ChildProcess> tool =
      ChildProcess::Start({VYNHW_TOOL_PROGRAM, "calibrate", "--polls", "100000", "--json"},
                          {"VYNHW_SETTINGS=" + settings});
  ASSERT_NE(tool, nullptr);
  // Polling starts once the engine is told to calibrate (special command 0xF1 with 1).
  ASSERT_TRUE(engine_->WaitForError("host -> engine  08 C6 00 00 FF 4F F1 01", kProcessStart))
      << engine_->err();
  const auto signalled = std::chrono::steady_clock::now();
  kill(tool->pid(), SIGINT);
  EXPECT_EQ(tool->Wait(kToolRunLimit), 130) << tool->err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1500ms) << "100000 polls take 1000 s";
  EXPECT_THAT(tool->out(), HasSubstr("\"interrupted\":\"SIGINT\",\"exit_status\":130,"));
}

// Each check of the doctor on a pseudo-terminal the engine model serves, on
// one another process also holds, on a missing device, and with settings
// that cannot be used.
TEST_F(HostLineTest, DoctorChecksTheLineAndSaysWhatToMend) {
  const std::string settings = StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  const ToolRun healthy = Tool({"doctor"}, settings);
  EXPECT_EQ(healthy.status, 0) << healthy.out << healthy.err;
  const std::vector<std::string> lines = {
      "ok    settings       " + settings +
          ": backend = host; [host] serial.COM3, "
          "serial.assume_cts, memory.folder, files.folder\n",
      "ok    backend        host\n",
      "ok    device         " + pty_ + "\n",
      "ok    type           a pseudo-terminal, CTS counted as on\n",
      "ok    access         c",
      "ok    other holders  none\n",
      "ok    ModemManager   not in the way\n",
      "ok    memory.folder  " + Path("memory") + "\n",
      "ok    files.folder   " + Path("files"),
      "ok    bring-up       host: engine works, revision Ver. TM06J03m at 115200 bit/s, in ",
      "\n0 checks failed, 0 warned\n",
  };
  for (const std::string& line : lines) EXPECT_THAT(healthy.out, HasSubstr(line));

  const std::unique_ptr<ChildProcess> holder = HoldOpen(pty_);
  ASSERT_NE(holder, nullptr);
  const ToolRun warned = Tool({"doctor", "--json"}, settings);
  const std::string held = "{\"name\":\"other holders\",\"status\":\"warn\",\"detail\":\"process " +
                           std::to_string(holder->pid()) + " (sleep)\",\"fix\":\"end them";
  EXPECT_THAT(warned.out, HasSubstr(held));
  EXPECT_THAT(warned.out, HasSubstr("\"failed\":0,\"warned\":1,\"interrupted\":null,"
                                    "\"exit_status\":0,"));

  const ToolRun missing = Tool({"doctor", "--port", Path("gone")}, settings);
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out,
              HasSubstr("fail  device         " + Path("gone") + ": no such device\n"));
  EXPECT_THAT(missing.out, HasSubstr("fail  bring-up       the engine does not work; cannot open " +
                                     Path("gone") + ": No such file or directory\n"));
  EXPECT_THAT(missing.out, HasSubstr("\n2 checks failed, 0 warned\n"));
  // The bring-up's cause is the JSON's too, with or without host settings.
  for (const std::string& with : {settings, std::string()}) {
    const ToolRun json = Tool({"doctor", "--port", Path("gone"), "--json"}, with);
    EXPECT_THAT(json.out, HasSubstr("\"exit_status\":1,\"failures\":[{\"message\":\"cannot open " +
                                    Path("gone") + ": No such file or directory\","));
  }

  const std::string typo = Write(
      "typo.conf", "backend = host\n[host]\nserial.asume_cts = yes\nmemory.folder = memory\n");
  const ToolRun unusable = Tool({"doctor", "--port", pty_, "--assume-cts"}, typo);
  EXPECT_EQ(unusable.status, 1);
  EXPECT_THAT(unusable.out, HasSubstr("fail  settings       " + typo +
                                      ":3: unknown key 'serial.asume_cts' in [host]\n"));
}

// The times a process went to sleep of its own accord: one per wake-up while
// it only waits. Preemptions (nonvoluntary_ctxt_switches) are left out: they
// count the machine's load, not the process's wake-ups.
uint64_t VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

TEST_F(HostLineTest, AnIdleEngineSleeps) {
  StartEngine();
  ASSERT_FALSE(pty_.empty()) << engine_->err();
  std::this_thread::sleep_for(400ms);  // past the busy spell of its start
  const uint64_t before = VoluntarySwitches(engine_->pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LE(VoluntarySwitches(engine_->pid()) - before, 15u) << "about ten wake-ups a second";
}

}  // namespace
}  // namespace vyn::test

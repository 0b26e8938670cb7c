// The host's smaller services: files, debugger output, window messages and
// message boxes, the control driver and the clock.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "host_test.h"
#include "platform/host/clock.h"
#include "platform/host/debug_output.h"
#include "platform/host/devices.h"
#include "platform/host/files.h"
#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"
#include "platform/host/system.h"

namespace vyn::test {
namespace {

using platform::Settings;
using platform::host::LastError;

// gtest builds a new fixture for each test, so the temporary folder and the settings start afresh
// every time and nothing written by one test is seen by another.
class HostServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  // Parses into the one settings_ member and returns a reference to it, so a second call in the
  // same test replaces what the first reference shows.
  const Settings& MakeSettings(const std::string& host_lines) {
    settings_ = Settings::Parse("[host]\n" + host_lines);
    return settings_;
  }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }

  TempFolder folder_;
  Settings settings_;
};

// True only when the call succeeds and the count equals the whole text, so a short write counts as
// a failure.
bool WriteText(platform::Files& files, platform::Handle file, const std::string& text) {
  uint32_t written = 0;
  return files.Write(file, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint32_t>(text.size()), &written) &&
         written == text.size();
}

TEST_F(HostServicesTest, TerminalFilesLiveInTheFolderAndAreHeldExclusively) {
  platform::host::HostFiles files(MakeSettings("files.folder = " + Path("logs") + "\n"));
  const platform::Handle file = files.OpenAlways("\\VynPortLog.txt");
  ASSERT_NE(file, platform::kInvalidHandle) << LastError();
  // The first handle is still open here, which is what makes this second open fail; LastError is
  // read next, before another call can change it.
  EXPECT_EQ(files.OpenAlways("\\VynPortLog.txt"), platform::kInvalidHandle)
      << "a second opener waits its turn";
  EXPECT_EQ(LastError(), static_cast<uint32_t>(EBUSY));
  ASSERT_TRUE(files.SeekToEnd(file));
  ASSERT_TRUE(WriteText(files, file, "send:04\r\n"));
  ASSERT_TRUE(files.Close(file));

  const platform::Handle again = files.OpenAlways("\\VynPortLog.txt");
  ASSERT_NE(again, platform::kInvalidHandle);
  // The reopened file still holds the first line. Moving to the end first is what puts "recv:06"
  // after "send:04" instead of over it.
  ASSERT_TRUE(files.SeekToEnd(again));
  ASSERT_TRUE(WriteText(files, again, "recv:06\r\n"));
  ASSERT_TRUE(files.Close(again));
  // A handle is good for one Close; the second is refused.
  EXPECT_FALSE(files.Close(again));
  EXPECT_EQ(ReadWholeFile(Path("logs/VynPortLog.txt")), "send:04\r\nrecv:06\r\n");
}

TEST_F(HostServicesTest, TerminalPathsMapIntoTheFolderAndNeverOutOfIt) {
  platform::host::HostFiles files(MakeSettings("files.folder = /base\n"));
  // An empty host path means the name is refused. In the fourth case both kinds of slash separate:
  // "a" goes one level down, the first ".." returns to the base and the second would climb above
  // it.
  const std::pair<const char*, const char*> cases[] = {
      {"\\VynPortLog.txt", "/base/VynPortLog.txt"},
      {"\\logs\\today.txt", "/base/logs/today.txt"},
      {"\\..\\etc\\passwd", ""},
      {"\\a/..\\..\\b", ""},
      {"\\", ""},
  };
  for (const auto& [terminal, host] : cases)
    EXPECT_EQ(files.HostPathOf(terminal), host) << terminal;
}

// What the stand-in for the system log was handed, with its priorities.
struct SystemLog {
  // Static because Take is handed over as a plain function and has no object to store into. The
  // list therefore outlives a test and must be cleared before use.
  static inline std::vector<std::pair<int, std::string>> lines;
  static void Take(int priority, std::string_view line) { lines.emplace_back(priority, line); }
};

TEST_F(HostServicesTest, DebugLinesGoOutExactlyAsWritten) {
  const char* kLines[] = {"Excep@K,1,[VYN],MmMapIoSpace1 failed,E\r\n", "send:04 D0\r\n"};
  {
    // The inner scope destroys the output before the file is read back, so the check does not
    // depend on when lines are flushed.
    platform::host::HostDebugOutput file(
        MakeSettings("debug.output = file:" + Path("d.txt") + "\n"));
    for (const char* line : kLines) file.Print(line);
  }
  EXPECT_EQ(ReadWholeFile(Path("d.txt")), std::string(kLines[0]) + kLines[1]);

  {
    ScopedStandIn<platform::host::SyslogLine> stand_in(platform::host::SetSyslogLine,
                                                       SystemLog::Take);
    SystemLog::lines.clear();
    platform::host::HostDebugOutput system_log(MakeSettings("debug.output = syslog\n"));
    for (const char* line : kLines) system_log.Print(line);
  }
  EXPECT_EQ(SystemLog::lines,
            (std::vector<std::pair<int, std::string>>{
                {LOG_DEBUG, "Excep@K,1,[VYN],MmMapIoSpace1 failed,E"}, {LOG_DEBUG, "send:04 D0"}}))
      << "the system log gets each line without its line end";

  platform::host::HostDebugOutput standard(MakeSettings(""));
  ::testing::internal::CaptureStderr();
  standard.Print(kLines[0]);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kLines[0]);

  ::testing::internal::CaptureStderr();
  // Capturing starts before the construction, so the complaint about the unknown name is caught
  // whether it is printed here or at the first Print.
  platform::host::HostDebugOutput unknown(MakeSettings("debug.output = printer\n"));
  unknown.Print(kLines[1]);
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("unknown debug.output 'printer'"), std::string::npos) << out;
  EXPECT_NE(out.find(kLines[1]), std::string::npos) << "and standard error serves instead";
}

TEST_F(HostServicesTest, RegisteredMessagesReachTheListenersOfTheProcess) {
  platform::host::HostSystem system(MakeSettings(""));
  const uint32_t download = system.RegisterWindowMessage("WM_VYN_DOWNLOADFIRMWARE");
  // Registered window messages start at 0xC000 on Windows; new names then count up from there.
  EXPECT_EQ(download, 0xC000u);
  EXPECT_EQ(system.RegisterWindowMessage("WM_OTHER"), 0xC001u);
  // Asked after another name was registered, so the id has to come from a lookup and not from the
  // latest registration.
  EXPECT_EQ(system.RegisterWindowMessage("wm_vyn_downloadfirmware"), download)
      << "the same name, whatever its case, gives the same id";

  std::vector<platform::host::WindowMessage> seen;
  // The listener holds a reference to seen, which is destroyed before system, so it is removed
  // below while both still exist.
  const int id = system.AddMessageListener(
      [&seen](const platform::host::WindowMessage& m) { seen.push_back(m); });
  ASSERT_NE(id, 0);
  EXPECT_TRUE(system.PostMessage(platform::kBroadcastWindow, download, 3, 7));
  // Checked straight after the post with no waiting, so delivery has to be complete when
  // PostMessage returns.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, platform::kBroadcastWindow);
  EXPECT_EQ(seen[0].message, download);
  EXPECT_EQ(seen[0].wparam, 3u);
  EXPECT_EQ(seen[0].lparam, 7);

  system.RemoveMessageListener(id);
  EXPECT_TRUE(system.PostMessage(platform::kBroadcastWindow, download, 4, 0))
      << "a post with nobody listening still succeeds";
  EXPECT_EQ(seen.size(), 1u);

  // All the places must be free again: had the removed listener kept its own, the last of these
  // additions would return 0.
  for (size_t i = 0; i < platform::host::kMaxMessageListeners; ++i) {
    EXPECT_NE(system.AddMessageListener([](const platform::host::WindowMessage&) {}), 0);
  }
  EXPECT_EQ(system.AddMessageListener([](const platform::host::WindowMessage&) {}), 0)
      << "the list is small and says when it is full";
}

// What is left in the pipe after a message box shows how much of the
// operator's input it waited for and took.
std::string Unread(int fd) {
  // Without O_NONBLOCK, reading an empty pipe whose write end is open would hang the test. The
  // flag stays set on the pipe after this returns.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[64];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

TEST_F(HostServicesTest, PromptsDecideThePlatformAndWhetherAMessageBoxWaits) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const std::string typed = "ok\nnext";

  platform::host::HostSystem quiet(MakeSettings(""), input[0]);
  EXPECT_EQ(quiet.PlatformId(), platform::kPlatformWindowsCe);
  // The input is written before the box opens, so a box that did read would find it and the
  // leftover would show the difference.
  ASSERT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(quiet.MessageBox("Turn the engine over", "Calibration", platform::kMessageBoxOk),
            platform::kDialogOk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Calibration] Turn the engine over\n");
  EXPECT_EQ(Unread(input[0]), typed) << "without prompts nothing is waited for";

  platform::host::HostSystem prompting(MakeSettings("prompts = yes\n"), input[0]);
  EXPECT_EQ(prompting.PlatformId(), platform::kPlatformWindowsNt);
  // Unread left the pipe non-blocking; this restores blocking reads for the box that is to wait
  // for Enter.
  fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) & ~O_NONBLOCK);
  ASSERT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(prompting.MessageBox("Aim at the chart", "Focus", platform::kMessageBoxOk),
            platform::kDialogOk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Focus] Aim at the chart\npress Enter to go on\n");
  // Of the seven bytes typed, the box takes the three of "ok" and its newline. Reading ahead into
  // a buffer would swallow "next" as well.
  EXPECT_EQ(Unread(input[0]), "next") << "the box took the line up to Enter and no more";
  close(input[0]);
  close(input[1]);
}

TEST_F(HostServicesTest, TheControlDriverExistsOnlyWhenASettingNamesIt) {
  platform::host::HostDevices absent(MakeSettings(""));
  EXPECT_EQ(absent.Open("QDX1:"), platform::kInvalidHandle);
  EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));

  // /dev/null opens but knows no request, so the ioctl is seen to be made
  // and its failure to come back.
  platform::host::HostDevices named(MakeSettings("control.device = /dev/null\n"));
  const platform::Handle device = named.Open("QDX1:");
  ASSERT_NE(device, platform::kInvalidHandle) << LastError();
  const uint32_t record[5] = {4, 0, 0, 0, 0};
  // A start value other than 0 shows that the failed call itself sets the count to 0.
  uint32_t returned = 0xDEAD;
  EXPECT_FALSE(named.IoControl(device, 0x1001, record, sizeof record, nullptr, 0, &returned));
  EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOTTY));
  EXPECT_EQ(returned, 0u);
  EXPECT_TRUE(named.Close(device));
  EXPECT_FALSE(named.Close(device));
  // The setting provides QDX1: alone; another name stays unknown.
  EXPECT_EQ(named.Open("QDX2:"), platform::kInvalidHandle);
}

TEST_F(HostServicesTest, TheClockRunsInMillisecondsAndNanoseconds) {
  platform::host::HostClock clock;
  // With 1,000,000,000 counts a second one count is a nanosecond, hence the factor 1,000,000 per
  // millisecond below.
  EXPECT_EQ(clock.PerformanceFrequency(), 1'000'000'000);
  // A sleep of a second or more (the firmware download's waits) as well as a
  // short one.
  for (const uint32_t ms : {20u, 1000u}) {
    SCOPED_TRACE(ms);
    // Rounding down to whole milliseconds cannot break the lower bound: from 5.9 to 25.9 the ticks
    // read 5 and 25, still 20 apart.
    const uint32_t tick = clock.TickCount();
    const int64_t counter = clock.PerformanceCounter();
    clock.Sleep(ms);
    EXPECT_GE(clock.TickCount() - tick, ms);
    EXPECT_GE(clock.PerformanceCounter() - counter, int64_t{ms} * 1'000'000);
    // The slack of 480 ms allows for a busy machine: 20 ms must end within 500 ms, and 1000 ms
    // within 1480 ms.
    EXPECT_LT(clock.PerformanceCounter() - counter, (int64_t{ms} + 480) * 1'000'000);
  }
}

TEST_F(HostServicesTest, FlagsAreOnForYesTrueOnAndOneInAnyCase) {
  // The whole value has to match, so "yes please" is off although it begins with "yes", and an
  // empty value is off too.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"yes", true}, {"YES", true}, {"On", true},   {"tRuE", true},
      {"no", false}, {"", false},   {"0", false},  {"off", false}, {"yes please", false},
  };
  for (const auto& [value, on] : cases) {
    EXPECT_EQ(
        platform::host::HostFlag(MakeSettings(std::string("prompts = ") + value + "\n"), "prompts"),
        on)
        << "'" << value << "'";
  }
  EXPECT_FALSE(platform::host::HostFlag(MakeSettings(""), "prompts")) << "absent";
}

}  // namespace
}  // namespace vyn::test

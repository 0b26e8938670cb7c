// The Win32 backend's own parts under Windows (Wine in CI): the names it
// opens, the registry read back as the driver reads it, and the windows as
// named file mappings that a second mapping sees.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/win32/files.h"
#include "platform/win32/io_space.h"
#include "platform/win32/registry.h"
#include "platform/win32/serial_ports.h"
#include "platform/win32/system.h"
#include "platform/win32/windows_api.h"
#include "support/refused_window_accesses.h"

namespace vyn::test {
namespace {

using platform::RegistryResult;
using platform::Settings;

// Checks four parts of the backend in turn: port and file names, registry reads, window messages
// and mapped register windows. The name tests need only a parsed settings text, while the registry
// and window tests use fixtures that set up real Windows state before each test and remove it
// afterwards. Most checks go through the backend's own calls, with direct Windows calls to plant
// the registry values and to look at a window from a second mapping.
TEST(Win32Names, PortsAndFilesMapToWindowsNames) {
  const Settings settings = Settings::Parse(
      "[host]\n"
      "serial.COM3 = \\\\.\\COM7\n"
      "files.folder = C:\\vynhw\n");
  const platform::win32::Win32SerialPorts ports(settings);
  EXPECT_EQ(ports.DevicePathOf("COM3:"), "\\\\.\\COM7") << "the setting names the port";
  EXPECT_EQ(ports.DevicePathOf("COM4:"), "\\\\.\\COM4") << "without one, the port of that name";

  const platform::win32::Win32Files files(settings);
  struct Case {
    const char* terminal_path;
    std::string windows_path;  // "" when refused
  };
  // A "." segment is dropped. In the third path "logs" goes one level down and the two ".." go two
  // up, so it would end one level above the folder.
  const Case kCases[] = {
      {"\\VynPortLog.txt", "C:\\vynhw\\VynPortLog.txt"},
      {"\\logs\\.\\today.txt", "C:\\vynhw\\logs\\today.txt"},
      {"\\logs\\..\\..\\secret", ""},
      {"\\D:\\elsewhere", ""},
      {"\\", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.terminal_path);
    EXPECT_EQ(files.WindowsPathOf(c.terminal_path), c.windows_path);
  }
}

// A key of the test's own under HKEY_LOCAL_MACHINE, removed afterwards.
class Win32RegistryTest : public ::testing::Test {
 protected:
  // The same key in both encodings: wide for the direct Windows calls, narrow for registry_.
  // Change the two together, and keep them below the parent key that TearDown deletes.
  static constexpr const wchar_t* kKey = L"Software\\VynHwTest\\Laser";
  static constexpr const char* kKeyPath = "Software\\VynHwTest\\Laser";

  void SetUp() override {
    const DWORD port_log = 2;
    // REG_SZ data is sized in bytes with its terminator: 12 characters and the null make 13 units,
    // 26 bytes.
    const wchar_t command[] = L"C60400FF9C11";
    // The call creates the key when it is missing. A failed assertion here skips the test body,
    // but TearDown still runs.
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"PortLog", REG_DWORD, &port_log,
                              sizeof port_log),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"Command1", REG_SZ, command, sizeof command),
        ERROR_SUCCESS);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\VynHwTest"); }

  platform::win32::Win32Registry registry_;
};

TEST_F(Win32RegistryTest, ValuesReadBackAsTheDriverReadsThem) {
  const platform::Handle key = registry_.OpenKey(kKeyPath);
  ASSERT_NE(key, platform::kNullHandle);
  uint32_t port_log = 0;
  // Lower case on purpose: the value was stored as "PortLog", and lookups must ignore case.
  EXPECT_EQ(registry_.QueryDword(key, "portlog", &port_log), RegistryResult::kOk);
  EXPECT_EQ(port_log, 2u);

  char16_t text[16];
  // The size is passed in bytes, not characters: 32 here, enough for the 26 stored.
  EXPECT_EQ(registry_.QueryString(key, "Command1", text, sizeof text), RegistryResult::kOk);
  EXPECT_EQ(std::u16string(text), u"C60400FF9C11");

  // Too small a buffer is refused untouched, not filled in part.
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  // Four units are 8 bytes, short of the 26 needed.
  EXPECT_EQ(registry_.QueryString(key, "Command1", small, sizeof small), RegistryResult::kMoreData);
  // The explicit length is needed because the untouched buffer has no terminator.
  EXPECT_EQ(std::u16string(small, 4), u"xxxx");

  EXPECT_EQ(registry_.QueryDword(key, "Missing", &port_log), RegistryResult::kNotFound);
  registry_.CloseKey(key);
  EXPECT_EQ(registry_.OpenKey("Software\\VynHwTest\\Nothing"), platform::kNullHandle);
}

// The download's progress as the driver posts it: a registered message,
// broadcast, and seen by a listener in the process.
TEST(Win32System, RegisteredMessagesAreBroadcastAndHeardInTheProcess) {
  platform::win32::Win32System system(Settings{});
  const uint32_t message = system.RegisterWindowMessage("WM_VYN_DOWNLOADFIRMWARE");
  EXPECT_GE(message, 0xC000u) << "registered messages lie above the system's";
  EXPECT_EQ(system.RegisterWindowMessage("WM_VYN_DOWNLOADFIRMWARE"), message);
  EXPECT_NE(system.RegisterWindowMessage("WM_VYN_OTHER"), message);

  // The listener holds a reference to this vector, so it must be removed before the vector goes
  // out of scope.
  std::vector<platform::WindowMessage> seen;
  const int id =
      system.AddMessageListener([&seen](const platform::WindowMessage& m) { seen.push_back(m); });
  ASSERT_NE(id, 0);
  // The test pumps no messages itself, so the listener must have been called by the time its
  // removal returns.
  EXPECT_TRUE(system.PostMessage(platform::kBroadcastWindow, message, 42, 0));
  system.RemoveMessageListener(id);
  // Fatal on a mismatch, because seen[0] is read next.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, message);
  EXPECT_EQ(seen[0].wparam, 42u);

  EXPECT_EQ(system.PlatformId(), platform::kPlatformWindowsCe) << "without prompts";
  EXPECT_EQ(system.MessageBox("text", "caption", platform::kMessageBoxOk), platform::kDialogOk)
      << "answered at once without prompts";
}

constexpr uint64_t kControlGpioBase = 0x48055000;
constexpr uint32_t kGpioBytes = 0x1A0;
constexpr uint32_t kOutputEnable = 0x134;
constexpr uint32_t kDataOut = 0x13C;
constexpr uint32_t kClearDataOut = 0x190;
constexpr uint32_t kSetDataOut = 0x194;
constexpr uint32_t kTriggerBit = 1u << 19;

class Win32IoSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart; the removal below clears what an
    // earlier process with the same id may have left.
    folder_ = std::filesystem::temp_directory_path() /
              ("vynhw-win32-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    // The mappings go first, since Windows does not delete a file that is still mapped.
    io_.reset();
    std::filesystem::remove_all(folder_);
  }
  platform::win32::Win32IoSpace& io() {
    if (!io_) io_ = std::make_unique<platform::win32::Win32IoSpace>(folder_.string(), kPrefix);
    return *io_;
  }

  // The watcher in the test below spells this prefix out in its mapping name, so both must change
  // together.
  static constexpr const char* kPrefix = "Local\\VynHwTest-";
  std::filesystem::path folder_;
  std::unique_ptr<platform::win32::Win32IoSpace> io_;
};

TEST_F(Win32IoSpaceTest, AGpioWindowActsLikeTheModuleAndIsSeenThroughItsName) {
  void* gpio = io().Map(kControlGpioBase, kGpioBytes);
  ASSERT_NE(gpio, nullptr);
  EXPECT_EQ(io().Read32(gpio, kOutputEnable), 0xFFFFFFFFu) << "every line an input after reset";

  io().Write32(gpio, kOutputEnable, ~kTriggerBit);
  // Sets 0x00080001; the clear that follows takes bit 0 away and leaves 0x00080000. Only bits
  // written as 1 act, so neither write disturbs the other line.
  io().Write32(gpio, kSetDataOut, kTriggerBit | 1u);
  io().Write32(gpio, kClearDataOut, 1u);
  EXPECT_EQ(io().Read32(gpio, kDataOut), kTriggerBit);
  EXPECT_EQ(io().Read32(gpio, kSetDataOut), kTriggerBit) << "set data out reads data out";

  // Another process opens the mapping by its name and sees the lines.
  HANDLE watcher = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Local\\VynHwTest-window-48055000");
  ASSERT_NE(watcher, nullptr);
  // Offset and length 0 map the whole window.
  const auto* view = static_cast<const uint8_t*>(MapViewOfFile(watcher, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  uint32_t seen = 0;
  std::memcpy(&seen, view + kDataOut, sizeof seen);
  EXPECT_EQ(seen, kTriggerBit);
  std::memcpy(&seen, view + kOutputEnable, sizeof seen);
  EXPECT_EQ(seen, ~kTriggerBit);
  UnmapViewOfFile(view);
  // An open handle would keep the named mapping alive, and the second Map could then find the old
  // memory instead of proving that the file kept the lines.
  CloseHandle(watcher);

  // The file outlives the mapping: mapped again, the lines are as left.
  io().Unmap(gpio, kGpioBytes);
  gpio = io().Map(kControlGpioBase, kGpioBytes);
  ASSERT_NE(gpio, nullptr);
  EXPECT_EQ(io().Read32(gpio, kDataOut), kTriggerBit);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "window-48055000"));
}

TEST_F(Win32IoSpaceTest, RefusesWhatIsNotATerminalWindow) {
  struct Case {
    const char* what;
    uint64_t base;
    uint32_t size;
  };
  const Case kCases[] = {
      {"unknown base", 0x48056000, 0x100},
      {"larger than the window", kControlGpioBase, kGpioBytes + 4},
      {"empty", kControlGpioBase, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(io().Map(c.base, c.size), nullptr);
    // Read straight after Map, before another Windows call can replace the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  void* gpio = io().Map(kControlGpioBase, kGpioBytes);
  ASSERT_NE(gpio, nullptr);
  // Offset 0x1A0 is the first byte past the end; the last whole register starts at 0x19C.
  EXPECT_EQ(io().Read32(gpio, kGpioBytes), 0u) << "outside the window reads nothing";
}

TEST_F(Win32IoSpaceTest, AccessesNotAlignedOrNotInsideTheWindowChangeNothing) {
  constexpr uint64_t kPadConfBase = 0x4A100000;
  constexpr uint32_t kPadConfBytes = 0x710;
  // Two bytes short makes the size 0x70E, so a 32-bit access at 0x70C is aligned yet runs over the
  // end, while a 16-bit one there still fits.
  void* pads = io().Map(kPadConfBase, kPadConfBytes - 2);
  ASSERT_NE(pads, nullptr);
  ExpectRefusedAccessesChangeNothing(io(), pads, kPadConfBytes - 2);
}

}  // namespace
}  // namespace vyn::test

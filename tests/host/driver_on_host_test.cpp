// The driver's own code, unchanged, on the host backend: start-up options
// from the settings file's registry, and event records that another process
// reads from the shared ring.
#include <cstring>

#include "VynHw.h"
#include "board/event_log.h"
#include "host_test.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "platform/os.h"

namespace vyn::test {
namespace {

using DriverOnHostTest = HostTest;

// Runs the driver's own functions against an installed host backend and looks at what they leave
// behind. The backend must be installed first, since the driver reaches the registry and the
// mapped window through it. Results land in the global `g_state`, which the fixture resets after
// each test.
TEST_F(DriverOnHostTest, StartUpOptionsComeFromTheSettingsFile) {
  MakeBackend(
      "[registry]\n"
      "Drivers\\TALMO\\Laser\\PortLog = 2\n"
      "Drivers\\TALMO\\Laser\\DecodeOptions\\Codabar = 0x3\n"
      "Drivers\\TALMO\\Laser\\DecodeOptions\\Command1 = \"C60400FF9C11\"\n"
      "Drivers\\TALMO\\Laser\\DecodeOptions\\Command2 = \"0600\"\n");
  host().Install();
  ReadRegistryOptions();
  EXPECT_EQ(g_state.dwPortLog, 2u);
  EXPECT_EQ(g_state.dwDoCodabar, 3u);
  // The first byte counts the whole entry, itself included: twelve hex digits make six bytes, so
  // it holds 7, and "0600" makes two, so it holds 3.
  EXPECT_EQ(Bytes(g_state.RegistryCommands[0], g_state.RegistryCommands[0] + 7),
            (Bytes{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11}));
  EXPECT_EQ(Bytes(g_state.RegistryCommands[1], g_state.RegistryCommands[1] + 3),
            (Bytes{0x03, 0x06, 0x00}))
      << "a quoted command of digits is still a string";
  // No Command3 was configured, and a zero count marks the entry as empty.
  EXPECT_EQ(g_state.RegistryCommands[2][0], 0);
}

TEST_F(DriverOnHostTest, EventRecordsLandInTheRingOtherProcessesRead) {
  MakeBackend();
  host().Install();
  // The test fills in the window pointer itself, before the first record is written.
  g_state.EventLogWindow = static_cast<uint8_t*>(os::MapIoSpace(kEventLogBase, kEventLogBytes));
  ASSERT_NE(g_state.EventLogWindow, nullptr);
  ASSERT_EQ(LSCHwWriteLog(4111, 0, 0, 0, 0, 0, 0, 0), LscResultSuccess);
  ASSERT_EQ(LSCHwWriteLog(4148, 0, 1, 0, 0, 0, 0, 7), LscResultSuccess);

  const platform::Settings settings =
      platform::Settings::Parse("[host]\nmemory.folder = " + MemoryFolder() + "\n");
  // This second mapping knows only the memory folder, so what it sees must have come through the
  // shared file and not through the driver's pointer.
  platform::host::HostIoSpace reader(settings);
  const auto* ring = static_cast<const uint8_t*>(reader.Map(kEventLogBase, kEventLogBytes));
  ASSERT_NE(ring, nullptr);
  // A slot is eight 32-bit words, 32 bytes. Row 0 is the header and rows 1 and 2 are the two
  // records; the call's third argument shows up in word 2 and its eighth in word 7.
  uint32_t words[3][8] = {};
  std::memcpy(words, ring + kEventRingOffset, sizeof words);
  EXPECT_EQ(words[0][0], 2u) << "the header names the slot written last";
  EXPECT_EQ(words[1][0], 4111u);
  EXPECT_EQ(words[2][0], 4148u);
  EXPECT_EQ(words[2][2], 1u);
  EXPECT_EQ(words[2][7], 7u);
}

}  // namespace
}  // namespace vyn::test

// The host backend's failure notes reach a tool through the diagnostics
// face, with no host class named.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "host_test.h"
#include "platform/os.h"

namespace vyn::test {
namespace {

class HostDiagnosticsTest : public HostTest {};

TEST_F(HostDiagnosticsTest, TheBackendsNotesReachTheFace) {
  platform::Install(&MakeBackend().backend());
  platform::ClearFailureNotes();
  EXPECT_EQ(os::SerialOpen("COM4:"), platform::kInvalidHandle);

  const std::vector<platform::FailureNote> notes = platform::FailureNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].step, platform::FailedStep::kPortSetting);
  EXPECT_EQ(notes[0].path, "host.serial.COM4");
  EXPECT_EQ(notes[0].error, ENOENT);

  platform::ClearFailureNotes();
  EXPECT_TRUE(platform::FailureNotes().empty());
}

// [host] record = FILE: the backend records from its settings alone, as a
// customer's own program on it would; the session says the port and CTS.
TEST_F(HostDiagnosticsTest, TheRecordSettingRecordsTheSession) {
  const std::string session = folder_.path() + "/site.session";
  {
    platform::host::HostBackend host(
        platform::Settings::Parse("[host]\nserial.COM3 = " + pty_.slave_path() +
                                  "\nserial.assume_cts = yes\nmemory.folder = " + MemoryFolder() +
                                  "\nrecord = " + session + "\n"));
    platform::Install(&host.backend());
    const platform::Handle port = os::SerialOpen("COM3:");
    ASSERT_NE(port, platform::kInvalidHandle);
    ASSERT_TRUE(os::SerialSetSettings(port, platform::SerialSettings{}));
    const uint8_t request[] = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
    uint32_t written = 0;
    ASSERT_TRUE(os::SerialWrite(port, request, sizeof request, &written));
    os::SerialClose(port);
    platform::Install(nullptr);
  }  // the backend goes, and its recording ends
  const std::string text = ReadWholeFile(session);
  EXPECT_NE(text.find(" backend host\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" port " + pty_.slave_path() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" assume-cts yes\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" open COM3: ok\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" speed 9600\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" tx 9600 04 A3 04 00 FF 55\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vyn::test

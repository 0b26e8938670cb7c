// The host backend's failure notes reach a tool through the diagnostics
// face, with no host class named.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
}  // namespace vyn::test

// What a session recording holds, on the simulated terminal: a call, the
// bytes and line changes it made and its return, each on a line of its own;
// CTS only where the value read changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VynHw.h"
#include "platform/diagnostics.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

class SessionRecordingTest : public SimTest {
 protected:
  void TearDown() override {
    platform::StopRecording();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    SimTest::TearDown();
  }

  // The events of `calls` as recorded, without their times.
  std::vector<std::string> Recorded(void (*calls)()) {
    std::string error;
    EXPECT_TRUE(platform::StartRecording(path_, &error)) << error;
    calls();
    platform::StopRecording();
    std::ifstream in(path_);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      events.push_back(line.substr(line.find(' ') + 1));
    }
    return events;
  }

  // Each test in a process of its own may run beside the others.
  const std::string path_ =
      (std::filesystem::temp_directory_path() /
       (std::string("vynhw-recording-") +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".session"))
          .string();
};

void ReadRevision() {
  char revision[LscFirmwareVersionBufferSize];
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(revision), LscResultSuccess);
}

TEST_F(SessionRecordingTest, ACallIsRecordedWithItsBytesLineChangesAndReturn) {
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  const std::vector<std::string> expected = {
      "format 1",
      "library " VYNHW_PROJECT_VERSION,
      "backend sim",
      "port simulated",
      "call LSCHwFWGetFirmwareVersion",
      "rts on",
      "cts off",
      "cts on",
      "tx 115200 04 A3 04 00 FF 55",
      "rts off",
      "rx 115200 11 after 3170.150",  // the read waited from the end of RTS
      "rx 115200 A3 00 00 56 65 72 2E 20 54 4D 30 36 4A 30 33 6D FB B0",
      "return LSCHwFWGetFirmwareVersion 0 revision=\"Ver. TM06J03m\"",
  };
  EXPECT_EQ(Recorded(ReadRevision), expected);
}

// An engine whose CTS comes 5 ms late: the driver reads CTS six times or so;
// the session has the first read, the last one before the change, the change.
TEST_F(SessionRecordingTest, CtsIsRecordedWhereTheValueReadChanges) {
  sim::Scenario scenario;
  scenario.engine.faults.cts_late_ns = 5 * sim::kNsPerMs;
  StartTerminal(scenario);
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  std::vector<std::string> lines;
  for (const std::string& event : Recorded(ReadRevision)) {
    if (event.rfind("cts ", 0) == 0 || event.rfind("rts ", 0) == 0) lines.push_back(event);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"rts on", "cts off", "cts off", "cts on", "rts off"}));
}

TEST_F(SessionRecordingTest, AFileThatCannotBeWrittenIsSaidSo) {
  std::string error;
  EXPECT_FALSE(platform::StartRecording("/no/such/folder/x.session", &error));
  EXPECT_NE(error.find("cannot write /no/such/folder/x.session"), std::string::npos) << error;
  ASSERT_EQ(LSCHwInit(), LscResultSuccess) << "the library runs unrecorded";
}

}  // namespace
}  // namespace vyn::test

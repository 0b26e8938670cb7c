// A session recording on a file that cannot take it: the recording stops
// with one debugger line, and the driver goes on reading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VynHw.h"
#include "platform/diagnostics.h"
#include "sim/scenario_file.h"
#include "support/caller_read.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

class FailingRecordingTest : public SimTest {};

TEST_F(FailingRecordingTest, AWriteErrorStopsTheRecordingWithOneDebuggerLineAndNeverTheReading) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  sim::Scenario scenario;
  std::vector<std::string> errors;
  ASSERT_TRUE(sim::ParseScenario(
      "[engine]\nrepeat_barcodes = yes\n[barcode]\ncode_type = 0x01\ndata = ABC1\n", &scenario,
      &errors));
  StartTerminal(scenario);
  std::string error;
  ASSERT_TRUE(platform::StartRecording("/dev/full", &error)) << error;
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  for (int read = 0; read < 3; ++read) EXPECT_EQ(CallerRead(), LscResultSuccess);
  platform::StopRecording();

  int stopped = 0;
  for (const std::string& line : debug_lines()) {
    stopped += line ==
               "[VYN] session recording stopped: cannot write /dev/full: No space left on "
               "device\r\n";
  }
  EXPECT_EQ(stopped, 1);
}

}  // namespace
}  // namespace vyn::test

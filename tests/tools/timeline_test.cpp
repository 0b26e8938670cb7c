// The timeline of a traced run, read back from the trace file: what a person
// sees of a bring-up, in time order, with packets, registers, event records
// and debugger lines by name.
#include "../tools/vynhw/timeline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VynHw.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

// Traces a driver bring-up on the simulated terminal into a file and checks the timeline read back
// from it. TracedInit records LSCHwInit and returns the timeline's lines; the tests pass these to
// ExpectTimeOrder for the times and to ExpectInOrder for the contents. An engine other than the
// fixture's has to be started before TracedInit, since the whole bring-up happens inside that
// call.
class TimelineTest : public LifecycleTest {
 protected:
  std::vector<std::string> TracedInit() {
    // The process in the name: several builds' suites may run at once.
    const std::string path = ::testing::TempDir() + "timeline_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".vcd";
    std::string error;
    // EXPECT rather than ASSERT, here and below: an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(terminal().StartTrace(path, &error)) << error;
    LSCHwInit();
    // The trace is stopped before the file is read back, so that the reader finds the finished
    // recording.
    terminal().StopTrace();
    std::vector<std::string> lines;
    EXPECT_TRUE(cli::ReadTimeline(path, &lines, &error)) << error;
    std::remove(path.c_str());
    if (std::getenv("SHOW_TIMELINE") != nullptr) {
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    }
    return lines;
  }

  // Each of `wanted` is part of a line, in this order.
  static void ExpectInOrder(const std::vector<std::string>& lines,
                            const std::vector<std::string>& wanted) {
    // The position moves past each line that matched, so two parts in a row need two lines; lines
    // in between are skipped.
    size_t at = 0;
    for (const std::string& part : wanted) {
      while (at < lines.size() && lines[at].find(part) == std::string::npos) ++at;
      ASSERT_LT(at, lines.size()) << "'" << part << "' missing or out of order";
      ++at;
    }
  }

  static void ExpectTimeOrder(const std::vector<std::string>& lines) {
    double last = 0;
    for (const std::string& line : lines) {
      // stod reads the number at the start of the line and stops at the text after it. Equal times
      // pass, as several things may happen at one moment.
      const double ms = std::stod(line);
      EXPECT_GE(ms, last) << line;
      last = ms;
    }
  }
};

TEST_F(TimelineTest, ABringUpReadsAsPowerPacketsAtBothSpeedsAndEvents) {
  const std::vector<std::string> lines = TracedInit();
  ExpectTimeOrder(lines);
  // The first exchange runs at 9600 and the later ones at 115200. A packet's last two bytes are
  // 0x10000 less the sum of the others: 04 A3 04 00 adds up to 0xAB, which gives FF 55.
  ExpectInOrder(lines, {
                           "event  4111 ",
                           "register gpio_power.SETDATAOUT=0x",
                           "line   engine_power rises",
                           "engine idle",
                           "line   rts rises",
                           "line   cts rises",
                           "TXD 9600   parameter send             07 C6 04 00 FF 9C 11",
                           "RXD 9600   acknowledgement            04 D0 00 00 FF 2C",
                           "TXD 115200 revision request           04 A3 04 00 FF 55",
                           "RXD 115200 revision                   11 A3 00 00 56 65 72",
                           "TXD 115200 special command 09",
                           "RXD 115200 acknowledgement",
                           "event  4112 ",
                       });
}

TEST_F(TimelineTest, ASilentEngineShowsTheDebuggerLinesAndThePowerOff) {
  engine::EngineScenario silent;
  silent.faults.silent = true;
  StartEngine(silent);
  const std::vector<std::string> lines = TracedInit();
  ExpectTimeOrder(lines);
  // The speed command gets no answer, so the expected lines hold no RXD packet, and power falls
  // before the last debugger line.
  ExpectInOrder(lines,
                {"line   engine_power rises", "TXD 9600   parameter send",
                 "debug  Excep@K,1,[VYN] changing baudrate failed", "line   engine_power falls",
                 "engine off", "debug  Excep@K,1,[VYN] Fw does not work. power disable"});
}

}  // namespace
}  // namespace vyn::test

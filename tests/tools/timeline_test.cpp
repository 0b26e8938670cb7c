// The timeline of a traced run, read back from the trace file: what a person
// sees of a bring-up, in time order, with packets, registers, event records
// and debugger lines by name; and what the reader says of a trace that no
// run of the terminal writes.
#include "../tools/vynhw/timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VynHw.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;

// Takes the bytes as they stand, line ends included. A file that cannot be opened gives an empty
// string and no failure here, so a test on the result has to ask for some content itself.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The timeline of a trace text; `error` is left empty when it reads.
std::vector<std::string> TimelineOf(const std::string& text, std::string* error) {
  // The text is read from memory under the name run.vcd, which the reader puts in front of its
  // messages. Entries handed on before an error stay in the result, so a test can tell how far the
  // reader came.
  std::istringstream trace(text);
  std::vector<std::string> lines;
  error->clear();
  cli::ReadTimeline(
      trace, "run.vcd",
      [&](const cli::TimelineEntry& entry) {
        lines.push_back(cli::TimelineLine(entry));
        return true;
      },
      error);
  return lines;
}

// Each test traces into a file of its own: TracedInit writes it, Timeline reads it back, and
// TearDown removes it even when the test failed in between.
class TimelineTest : public LifecycleTest {
 protected:
  void TearDown() override {
    std::remove(path_.c_str());
    LifecycleTest::TearDown();
  }

  // Runs LSCHwInit with the trace on; returns the trace file's text.
  std::string TracedInit() {
    // The result of LSCHwInit is not checked, because the tests with a silent engine come through
    // here too. The trace is stopped before its file is read, so the text returned is that of the
    // finished trace.
    std::string error;
    EXPECT_TRUE(terminal().StartTrace(path_, &error)) << error;
    LSCHwInit();
    terminal().StopTrace();
    return ReadFile(path_);
  }

  // Needs a trace at path_, so TracedInit has to run first. Setting SHOW_TIMELINE to any value,
  // even an empty one, also prints the lines, which helps when choosing what a test should expect.
  std::vector<std::string> Timeline() {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(cli::ReadTimelineFile(
        path_,
        [&](const cli::TimelineEntry& entry) {
          lines.push_back(cli::TimelineLine(entry));
          return true;
        },
        &error))
        << error;
    if (std::getenv("SHOW_TIMELINE") != nullptr) {
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    }
    return lines;
  }

  // Each of `wanted` is part of a line, in this order.
  static void ExpectInOrder(const std::vector<std::string>& lines,
                            const std::vector<std::string>& wanted) {
    // The search only moves forward, and a matched line is used up: two parts that stand on one
    // line need to be a single entry in `wanted`. With lines A, B, C, asking for A then C passes
    // and C then A fails at A. The ASSERT leaves this helper alone; the calling test runs on.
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
      // A line starts with its time in milliseconds, and stod stops at the first character that is
      // no part of the number. Equal times pass, since several entries may share a moment; a line
      // without a leading number throws and so fails the test.
      const double ms = std::stod(line);
      EXPECT_GE(ms, last) << line;
      last = ms;
    }
  }

  // The process in the name: several builds' suites may run at once.
  const std::string path_ = ::testing::TempDir() + "timeline_" + std::to_string(::getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                            ".vcd";
};

TEST_F(TimelineTest, ABringUpReadsAsPowerPacketsAtBothSpeedsAndEvents) {
  TracedInit();
  const std::vector<std::string> lines = Timeline();
  ExpectTimeOrder(lines);
  // The acknowledgement at 9600 has to come before the revision request at 115200, so the list
  // also fixes where the speed changes. The blank after an event number keeps a longer number from
  // matching.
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
  // The fault has to be in the scenario before StartEngine, and the engine in place before
  // TracedInit, or the bring-up would meet an engine that answers.
  silent.faults.silent = true;
  StartEngine(silent);
  TracedInit();
  const std::vector<std::string> lines = Timeline();
  ExpectTimeOrder(lines);
  ExpectInOrder(lines,
                {"line   engine_power rises", "TXD 9600   parameter send",
                 "debug  Excep@K,1,[VYN] changing baudrate failed", "line   engine_power falls",
                 "engine off", "debug  Excep@K,1,[VYN] Fw does not work. power disable"});
}

// Other readers (sigrok's VCD reader among them) split a line at its blanks:
// a string value keeps none of its own.
TEST_F(TimelineTest, DebuggerLinesWithBlanksKeepOneBlankBeforeTheirSignalAndReadBack) {
  engine::EngineScenario silent;
  silent.faults.silent = true;
  StartEngine(silent);
  std::istringstream trace(TracedInit());
  size_t strings = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.empty() || line[0] != 's') continue;
    ++strings;
    // The one blank stands between the value and its signal's identifier, as in 'sC6@9600 *'.
    // Blanks inside a debugger message therefore have to be written some other way, and the
    // timeline below must show them again.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 1) << line;
  }
  // Without a string value in the trace the loop would check nothing and still pass.
  EXPECT_GT(strings, 0u);
  ExpectInOrder(Timeline(), {"debug  Excep@K,1,[VYN] changing baudrate failed"});
}

TEST_F(TimelineTest, ACopyWithWindowsLineEndsReadsTheSame) {
  std::string crlf;
  // Both arms are strings because the conditional needs one type; each newline grows into two
  // characters and the rest is copied.
  for (const char c : TracedInit()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<std::string> lines = Timeline();
  std::string error;
  EXPECT_EQ(TimelineOf(crlf, &error), lines);
  EXPECT_EQ(error, "");
  // Keeps the comparison from passing on two empty or nearly empty timelines.
  EXPECT_GT(lines.size(), 100u);
}

// What the header declares for the rows below; their lines start at 6.
constexpr char kHeader[] =
    "$timescale 100 ns $end\n"
    "$var wire 1 ! rts $end\n"
    "$var string 1 * txd_byte $end\n"
    "$var string 1 - event $end\n"
    "$enddefinitions $end\n";

TEST(TimelineReaderTest, RefusesATraceNoRunWritesAtItsFirstWrongLine) {
  struct Case {
    std::string body;
    const char* error;
    size_t lines_before;  // handed on before the wrong line
  };
  const Case cases[] = {
      {"#0\ns0 *\n", "run.vcd:7: a byte value is not HH@SPEED: '0'", 0},
      {"#0\nsC6@0 *\n", "run.vcd:7: a byte value is not HH@SPEED", 0},
      {"#0\nsZZ@9600 *\n", "run.vcd:7: a byte value is not HH@SPEED", 0},
      {"#abc\n", "run.vcd:6: the time stamp '#abc' is not a number", 0},
      {"#99999999999999999999\n", "run.vcd:6: the time stamp", 0},
      {"#0\ns, -\n", "run.vcd:7: an event value is not eight numbers: ','", 0},
      {"#0\ns4139,0,0,0,0,0,0 -\n", "run.vcd:7: an event value is not eight numbers", 0},
      {"#0\ns4139,0,0,0,0,0,0,0,0 -\n", "run.vcd:7: an event value is not eight numbers", 0},
      {"1!\n#0\n", "run.vcd:6: a value change before the first time stamp", 0},
      {"#0\ns4139,0,0,0,0,0,0,0 -\n#10\n#5\n", "run.vcd:9: time goes back, from #10 to #5", 1},
      {"#0\n1?\n", "run.vcd:7: no signal has the identifier '?'", 0},
      {"#0\nsC6@9600  *\n", "run.vcd:7: a string value needs exactly one blank", 0},
      {"#0\nsA B -\n", "run.vcd:7: a string value needs exactly one blank", 0},
      {"#0\nsA\\x4 -\n", "run.vcd:7: an escape in a string value is not \\xHH", 0},
      {"#0\nb101 !\n", "run.vcd:7: not a value change: 'b101 !'", 0},
      {"#0\n1!\n0" + std::string(70000, '!') + "\n", "run.vcd:8: a line longer than 65536 bytes",
       1},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::vector<std::string> lines = TimelineOf(kHeader + c.body, &error);
    // Some rows give just the start of the message, so a part is enough. The body is cut to 60
    // characters to keep the 70000-byte row out of a failure's output.
    EXPECT_THAT(error, HasSubstr(c.error)) << c.body.substr(0, 60);
    EXPECT_EQ(lines.size(), c.lines_before) << c.body.substr(0, 60);
  }

  std::string error;
  TimelineOf("$timescale 100 ns $end\n$var wire 1\n", &error);
  EXPECT_EQ(error, "run.vcd:2: $var needs a type, a width, an identifier and a name");
  TimelineOf("#0\n1!\n", &error);
  EXPECT_EQ(error, "run.vcd: not a value change dump");
}

}  // namespace
}  // namespace vyn::test

// --trace on a command and `vynhw trace`, run as programs: the trace a run
// leaves is read back as its timeline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

ToolRun Tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VYNHW_TOOL_PROGRAM);
  return RunTool(arguments);
}

// The trace passes between two separate processes through this file, named after the running test.
// Removing it when no run has written it merely returns an error, which is ignored.
class TraceCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(trace_.c_str()); }
  const std::string trace_ = ::testing::TempDir() + "trace_command_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".vcd";
};

TEST_F(TraceCommandTest, InfoWithATraceReadsBackAsItsBringUp) {
  const ToolRun info = Tool({"info", "--trace", trace_});
  // An ASSERT, because without a good first run there is no trace for the second program to read.
  ASSERT_EQ(info.status, 0) << info.err;
  const ToolRun timeline = Tool({"trace", trace_});
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  // The parts are looked for without regard to order. The last one shows that the trace goes on
  // past the bring-up, up to the engine losing its power.
  for (const char* part : {"event  4139 power-on-begin", "line   engine_power rises",
                           "TXD 9600   parameter send             07 C6 04 00 FF 9C 11",
                           "RXD 115200 revision ", "line   engine_power falls"}) {
    EXPECT_THAT(timeline.out, HasSubstr(part));
  }
}

// JSON Lines: an object per entry of the text, in time order, and the end
// every command's JSON has.
TEST_F(TraceCommandTest, WithJsonEachEntryIsAnObjectAndTheLastSaysHowItEnded) {
  ASSERT_EQ(Tool({"info", "--trace", trace_}).status, 0);
  const ToolRun text = Tool({"trace", trace_});
  // Both forms are made from the same trace file, so their entries can be counted against each
  // other: n lines of text must give n + 1 objects, the last being the summary.
  const ToolRun json = Tool({"trace", "--json", trace_});
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::string> objects;
  std::istringstream lines(json.out);
  for (std::string line; std::getline(lines, line);) objects.push_back(line);
  ASSERT_FALSE(objects.empty());
  const size_t entries = static_cast<size_t>(std::count(text.out.begin(), text.out.end(), '\n'));
  EXPECT_EQ(objects.size(), entries + 1);
  EXPECT_EQ(objects.back(), "{\"entries\":" + std::to_string(entries) +
                                ",\"interrupted\":null,\"exit_status\":0,\"failures\":[]}");
  // A JSON string: any character but a quote or a backslash, or an escape.
  const std::string string = R"re("(?:[^"\\]|\\.)+")re";
  // Two shapes are allowed: entries with a text, and packets with a speed, a piece name and bytes.
  // The time is group 1 in the first and group 3 in the second; the group inside `string` does not
  // capture, so it leaves these numbers alone.
  const std::regex entry(
      R"re(\{"time_ns":([0-9]+),"kind":"(event|line|register|debug|engine)","text":)re" + string +
      R"re(\}|\{"time_ns":([0-9]+),"kind":"(TXD|RXD)","baud":(9600|115200),"piece":)re" + string +
      R"re(,"bytes":"[0-9A-F]{2}( [0-9A-F]{2})*"\})re");
  uint64_t last_ns = 0;
  // Stops before the last object, which is the summary and has no time.
  for (size_t i = 0; i + 1 < objects.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(objects[i], match, entry)) << objects[i];
    const uint64_t ns = std::stoull(match[1].matched ? match[1].str() : match[3].str());
    // Equal times are allowed: the packet and the line change looked for below both stand at
    // 102000000 ns, which is 102 ms.
    EXPECT_GE(ns, last_ns) << objects[i];
    last_ns = ns;
  }
  EXPECT_THAT(json.out, HasSubstr("{\"time_ns\":102000000,\"kind\":\"TXD\",\"baud\":9600,\"piece\":"
                                  "\"parameter send\",\"bytes\":\"07 C6 04 00 FF 9C 11 FD 83\"}"));
  EXPECT_THAT(json.out,
              HasSubstr("{\"time_ns\":102000000,\"kind\":\"line\",\"text\":\"cts rises\"}"));
}

TEST_F(TraceCommandTest, RefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // TearDown removes only trace_, so this second file is removed in the test itself.
  const std::string malformed = trace_ + ".malformed";
  std::FILE* file = std::fopen(malformed.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("$var string 1 + txd_byte $end\n$enddefinitions $end\n#0\ns0 +\n", file);
  std::fclose(file);
  // trace_ is never written in this test, so the second row asks for a file that does not exist.
  const Case cases[] = {
      {{"trace", malformed}, 2, ".malformed:4: a byte value is not HH@SPEED: '0'\n"},
      {{"trace", trace_}, 2, "cannot read"},
      {{"trace"}, 2, "one trace file"},
      {{"info", "--port", "/dev/null", "--trace", trace_}, 2, "--trace needs the simulated"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_THAT(run.err, HasSubstr(c.says));
    // A refused command must not have printed timeline entries before it gave up.
    EXPECT_THAT(run.out, Not(HasSubstr("ms  ")));
  }
  const ToolRun json = Tool({"trace", "--json", malformed});
  EXPECT_EQ(json.status, 2);
  // With --json the failure is told on standard output as well, with the path in a field of its
  // own. errno is 0 because the file could be opened; its content is what is wrong.
  EXPECT_EQ(json.out,
            "{\"entries\":0,\"interrupted\":null,\"exit_status\":2,\"failures\":[{"
            "\"message\":\"" +
                malformed + ":4: a byte value is not HH@SPEED: '0'\",\"path\":\"" + malformed +
                "\",\"errno\":0,\"hint\":\"\"}]}\n");
  std::remove(malformed.c_str());

  // Its exit statuses are its own: it drives no engine.
  const ToolRun help = Tool({"trace", "--help"});
  EXPECT_THAT(help.out, HasSubstr("exit status:\n  0    the trace was read to its end\n  2    a "
                                  "usage error, or a trace that cannot be read"));
  EXPECT_THAT(help.out, Not(HasSubstr("engine")));
}

}  // namespace
}  // namespace vyn::test

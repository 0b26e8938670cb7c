// --trace on a command and `vynhw trace`, run as programs: the trace a run
// leaves is read back as its timeline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

ToolResult Tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {VYNHW_TOOL_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto child = ChildProcess::Start(argv);
  if (child == nullptr) return {};
  const std::optional<int> status = child->Wait(std::chrono::seconds(20));
  return {status.value_or(-1), child->out(), child->err()};
}

class TraceCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(trace_.c_str()); }
  const std::string trace_ = ::testing::TempDir() + "trace_command_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".vcd";
};

TEST_F(TraceCommandTest, InfoWithATraceReadsBackAsItsBringUp) {
  const ToolResult info = Tool({"info", "--trace", trace_});
  ASSERT_EQ(info.status, 0) << info.err;
  const ToolResult timeline = Tool({"trace", trace_});
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  for (const char* part : {"event  4139 power-on-begin", "line   engine_power rises",
                           "TXD 9600   parameter send             07 C6 04 00 FF 9C 11",
                           "RXD 115200 revision ", "line   engine_power falls"}) {
    EXPECT_THAT(timeline.out, HasSubstr(part));
  }
}

TEST_F(TraceCommandTest, RefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  const std::string malformed = trace_ + ".malformed";
  std::FILE* file = std::fopen(malformed.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("$var string 1 + txd_byte $end\n$enddefinitions $end\n#0\ns0 +\n", file);
  std::fclose(file);
  const Case cases[] = {
      {{"trace", malformed}, 2, ".malformed:4: a byte value is not HH@SPEED: '0'\n"},
      {{"trace", trace_}, 2, "cannot read"},
      {{"trace"}, 2, "one trace file"},
      {{"info", "--port", "/dev/null", "--trace", trace_}, 2, "--trace needs the simulated"},
  };
  for (const Case& c : cases) {
    const ToolResult run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_THAT(run.out, Not(HasSubstr("ms  ")));
  }
  std::remove(malformed.c_str());
}

}  // namespace
}  // namespace vyn::test

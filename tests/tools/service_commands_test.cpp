// vynhw scantest, calibrate and eeprom, run as programs against a scenario
// file: exit status, the readable output's lines and the JSON object's
// fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/emulator.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// The tests run the tool through a shell against a scenario file and check what it prints and how
// it exits. The fixture gives each test its own folder with a default scenario, and a test that
// needs a different device writes a second file and passes its path. A run comes back as an exit
// status and the captured standard output; readable output is then checked by line or by text, and
// JSON output by the fields it contains.
struct ToolRun {
  int status;
  std::string out;

  // The newline at the end of the output adds no empty entry, so the last element is the last
  // printed line; empty output gives an empty vector.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int CountLinesStartingWith(const std::string& prefix) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so the
    // comparison is a prefix test that adds 0 or 1.
    for (const std::string& line : Lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

// The raw string keeps \x01 as four characters for the scenario parser to read. With repeat off,
// the three reads are all the engine gives. The swing block starts at EEPROM offset 54, so the
// bytes at 106 are 52 bytes in, which is 32-bit word 13.
constexpr const char* kScenario = R"(
[engine.scan_test]
interval_ms = 30
repeat = no
read = 0x08 tail 0x0D "4901234567894"
read = no-read
read = 0x01 "AB\x01"

[engine.calibration]
values = 1 2 3 4 5 6 7 8 9 10 11 65535

[eeprom]
bytes@54 = 10 00 00 00 20 00 00 00
bytes@106 = 02 00 00 00
)";

class ServiceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders, which TearDown deletes.
    folder_ =
        fs::temp_directory_path() / ("vynhw-tool-" + std::to_string(getpid()) + "-" + info->name());
    fs::create_directories(folder_);
    scenario_ = Write("bench.scn", kScenario);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the tool is given its path.
    std::ofstream(path) << text;
    return path.string();
  }

  // Runs the tool with the arguments, on the scenario unless told otherwise,
  // with no settings file of the caller's.
  ToolRun Tool(const std::string& arguments, const std::string& scenario = "") {
    // Error output is discarded, so a usage error shows only in the exit status.
    const std::string command = "env -u VYNHW_SETTINGS -u VYNHW_BACKEND " +
                                ShellProgram(VYNHW_TOOL) + " " + arguments + " --scenario " +
                                (scenario.empty() ? scenario_ : scenario) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // A status of -1 stands for a run that could not be started.
    ToolRun run{-1, ""};
    if (pipe == nullptr) return run;
    char buffer[4096];
    // The output is read to its end before pclose waits for the child, which could otherwise block
    // on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1, which cannot be mistaken for the
    // tool's own 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

 private:
  fs::path folder_;
  std::string scenario_;
};

TEST_F(ServiceCommandsTest, ScanTestShowsOneRowPerRecord) {
  const ToolRun text = Tool("scantest --selector 2 --count 4");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_THAT(text.out, HasSubstr("LSCHwScanTest:  0 (mode 0x202, 4 records)\n"));
  const std::vector<std::string> lines = text.Lines();
  ASSERT_GE(lines.size(), 4u);
  // Rows are counted from the end, so the heading lines above them do not matter. The scenario's
  // code 0x08 appears here as symbology 0x0003.
  EXPECT_THAT(lines[lines.size() - 4],
              HasSubstr("yes      0x0003     0x0D  13      4901234567894"));
  EXPECT_THAT(lines[lines.size() - 3], HasSubstr("  1  no"));
  // The length is 3, for A, B and one control byte, although the escaped form takes six characters
  // to print.
  EXPECT_THAT(lines[lines.size() - 2], HasSubstr("0x0008     0x00  3       AB\\x01"));
  EXPECT_THAT(lines[lines.size() - 1], HasSubstr("  3  no")) << "the fourth read never came";

  const ToolRun json = Tool("scantest --count 2 --json");
  EXPECT_EQ(json.status, 0);
  ASSERT_EQ(json.Lines().size(), 1u);
  EXPECT_THAT(json.out, StartsWith("{\"init_result\":0,"));
  // 258 is 0x102: without --selector the high byte is 1, where selector 2 gave 0x202 above.
  EXPECT_THAT(json.out, HasSubstr("\"mode\":258,\"result\":0,"));
  EXPECT_THAT(json.out, HasSubstr("\"records\":[{\"decoded\":true,\"tail_byte\":13,\"symbology\":3,"
                                  "\"data_length\":13,\"data\":\"4901234567894\"},"
                                  "{\"decoded\":false,"));

  // Selector 9 gets past the tool's argument check and is refused with result -2, so the JSON is
  // still printed and the status is 1. Selector 16 fails the argument check itself and gives 2.
  const ToolRun refused = Tool("scantest --selector 9 --json");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, HasSubstr("\"result\":-2"));
  EXPECT_EQ(Tool("scantest --selector 16").status, 2) << "a usage error";
}

TEST_F(ServiceCommandsTest, CalibrateShowsTheTwelveValues) {
  const ToolRun text = Tool("calibrate");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_THAT(text.out, HasSubstr("LSCHwGetCalibResult: 0 after "));
  EXPECT_EQ(text.CountLinesStartingWith("  word "), 12);
  // Words are numbered from 0, so 11 is the last, and the largest 16-bit value has to print as
  // unsigned.
  EXPECT_THAT(text.out, HasSubstr("  word 11: 65535 (0xFFFF)\n"));

  const ToolRun json = Tool("calibrate --json");
  EXPECT_EQ(json.status, 0);
  EXPECT_THAT(json.out, HasSubstr("\"result\":0,"));
  EXPECT_THAT(json.out, HasSubstr("\"words\":[1,2,3,4,5,6,7,8,9,10,11,65535],"));

  // With an interval this long no values arrive within three polls, so the run ends with result 2
  // and an empty list instead of twelve zeros.
  const std::string silent = Write("silent.scn", "[engine.calibration]\ninterval_ms = 60000\n");
  const ToolRun none = Tool("calibrate --polls 3 --json", silent);
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.out, HasSubstr("\"result\":2,\"calls\":3,"));
  EXPECT_THAT(none.out, HasSubstr("\"words\":[],"));
}

TEST_F(ServiceCommandsTest, EepromShowsTheSwingBlockAndTheModelFlag) {
  const ToolRun text = Tool("eeprom");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_THAT(text.out, HasSubstr("LSCHwGetEepromSwingParam: 0 (read)\n"
                                  "  00: 10 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00\n"));
  // The result lines are not indented, so the two-space prefix counts only the dump rows: 64 / 16
  // = 4.
  EXPECT_EQ(text.CountLinesStartingWith("  "), 4) << "64 bytes, 16 a line";
  EXPECT_THAT(text.out, HasSubstr("LSCHwCheckEepromModel:    8 (not set, or not readable)\n"));

  const ToolRun json = Tool("eeprom --json");
  // The status stays 0 although the model check returns 8; an unset flag does not make the command
  // fail.
  EXPECT_EQ(json.status, 0);
  // Each word is four bytes, lowest first: 10 00 00 00 gives 16, and the 02 at offset 106 lands in
  // word (106 - 54) / 4 = 13.
  EXPECT_THAT(json.out, HasSubstr("\"swing_words\":[16,32,0,0,0,0,0,0,0,0,0,0,0,2,0,0]"));
  EXPECT_THAT(json.out, HasSubstr("\"model_result\":8,\"model_flag_set\":false,"));

  // With no EEPROM the swing read itself fails, which gives status 1, and the empty arrays keep
  // this apart from a block that was read as zeros.
  const ToolRun absent = Tool("eeprom --json", Write("absent.scn", "[eeprom]\npresent = no\n"));
  EXPECT_EQ(absent.status, 1);
  EXPECT_THAT(absent.out, HasSubstr("\"swing_result\":8,\"swing_bytes\":[],\"swing_words\":[]"));
}

}  // namespace
}  // namespace vyn::test

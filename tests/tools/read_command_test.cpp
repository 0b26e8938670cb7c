// vynhw read run as a process, the way a person runs it first.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

namespace fs = std::filesystem;

// The status is -1 when the tool could not be run or did not exit by itself, for example when a
// signal ended it.
struct ToolRun {
  int status = -1;
  std::vector<std::string> lines;  // standard output, blanks squeezed to one
  std::string errors;              // standard error
};

// Splits at white space and joins with single blanks, so "  1   0  Code 39" becomes "1 0 Code 39".
// The expected lines thus do not depend on column widths.
std::string Squeezed(const std::string& line) {
  std::istringstream words(line);
  std::string word, out;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

class ReadCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    folder_ =
        fs::temp_directory_path() / ("vynhw-read-" + std::to_string(getpid()) + "-" + info->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Runs the tool without the caller's settings, as on a fresh machine.
  ToolRun Run(const std::string& arguments) {
    // popen returns standard output only, so the error stream goes to a file that is read
    // afterwards.
    const std::string errors_path = (folder_ / "stderr").string();
    // The arguments reach the shell unquoted and are split there, so a caller passes them ready
    // for the shell.
    const std::string command = "env -u VYNHW_SETTINGS -u VYNHW_BACKEND '" VYNHW_TOOL "' " +
                                arguments + " 2>'" + errors_path + "'";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string out;
    char chunk[4096];
    // Reads up to the end of the output before pclose. Closing earlier could cut the tool off
    // while it is still writing.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    // pclose waits for the end of the process and returns a wait status, from which the exit code
    // has to be extracted. Once it has returned, the error file is complete.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(Squeezed(line));
    std::ifstream errors(errors_path);
    std::stringstream text;
    text << errors.rdbuf();
    run.errors = text.str();
    return run;
  }

  // Compares whole lines after squeezing, so a line with anything added does not count.
  static bool Has(const ToolRun& run, const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
  }

 private:
  fs::path folder_;
};

TEST_F(ReadCommandTest, TheDemoShowsEachReadAsTheCallerReceivesIt) {
  const ToolRun run = Run("read");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Reads 1 to 7 and 10 are the eight delivered. The length counts the characters: the add-on read
  // has 12 + 2 = 14, and <GS> in read 5 stands for a single one, giving 33.
  const char* const expected[] = {
      "engine: simulated engine (the demo, docs/examples/demo.scn)",
      "LSCHwInit: 0",
      "LSCHwSetConfiguration: 0",
      "1 0 Code 39 (8) 7 *VYN42*",
      "2 0 Codabar (9) 7 A40156B",
      "3 0 UPC/EAN (3) 12 036000291452",
      "4 0 UPC/EAN + 2-char add-on (0x4003) 14 03600029145212",
      "5 0 Code 128 (13) 33 ]C1010950110102091710ABC123<GS>21XYZ",
      "6 0 Code 128 (13) 8 VYN-0042",
      "7 0 code 10 8 12345670",
      "8 106 (rejected)",
      "9 9 (invalid interrupt: engine power-cycled)",
      "10 0 Code 39 (8) 7 *AGAIN*",
      "10 reads: 8 delivered, 1 rejected, 1 power-cycled, 0 without a result",
  };
  for (const char* line : expected) EXPECT_TRUE(Has(run, line)) << line;
  ASSERT_FALSE(run.lines.empty());
  // Only the start of the last line is compared, which leaves the time itself open.
  EXPECT_EQ(run.lines.back().rfind("virtual wire time: ", 0), 0u) << run.lines.back();
}

TEST_F(ReadCommandTest, JsonGivesOneObjectPerRead) {
  const ToolRun run = Run("read --json");
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 11u) << "ten reads and the run";
  for (size_t i = 0; i < 10; ++i) {
    // The comma after the number keeps read 1 from being mistaken for read 10.
    EXPECT_EQ(run.lines[i].rfind("{\"read\":" + std::to_string(i + 1) + ",", 0), 0u)
        << run.lines[i];
    EXPECT_EQ(run.lines[i].back(), '}');
  }
  // Reads count from 1 as in the output, so has(11, ...) looks at the summary line.
  const auto has = [&](size_t read, const std::string& part) {
    return run.lines[read - 1].find(part) != std::string::npos;
  };
  EXPECT_TRUE(has(1,
                  "\"result\":0,\"outcome\":\"delivered\",\"symbology\":8,"
                  "\"symbology_name\":\"Code 39\",\"length\":7,\"data\":\"*VYN42*\","
                  "\"data_hex\":\"2A56594E34322A\","));
  EXPECT_TRUE(has(5, "\"data\":\"]C1010950110102091710ABC123\\u001d21XYZ\""));
  EXPECT_TRUE(has(5,
                  "\"data_hex\":\"5D433130313039353031313031303230393137313041424331323"
                  "31D323158595A\""));
  EXPECT_TRUE(has(8, "\"result\":106,\"outcome\":\"rejected\",\"symbology\":0,"));
  EXPECT_TRUE(has(9, "\"result\":9,\"outcome\":\"power-cycled\","));
  EXPECT_EQ(run.lines[10].rfind("{\"reads\":10,\"delivered\":8,\"rejected\":1,\"power_cycled\":1,"
                                "\"no_result\":0,\"backend\":\"simulated terminal\",",
                                0),
            0u)
      << run.lines[10];
  EXPECT_TRUE(has(11, "\"exit_status\":0,\"failures\":[]}"));
}

TEST_F(ReadCommandTest, ScenarioAndConfigurationFromFiles) {
  // Two barcodes, the second with a GS as its first character, so that each of the two changed
  // settings shows in one read.
  const std::string scenario = Write("two.scn",
                                     "[barcode]\ncode_type = 0x01\ndata = ABC1\n"
                                     "[barcode]\ncode_type = 0x0F\ndata = \"\\x1D"
                                     "0112\"\n");
  const std::string configuration =
      Write("my.cfg", "code39.check_transmit = 0\ncode128.option = 0x0A  # GS in front\n");
  struct Case {
    std::string arguments;
    std::vector<std::string> lines;
  };
  // Switching off the check character shortens *ABC1* to *ABC*, from 6 to 5. The option keeps the
  // leading GS, so the second read grows from 4 to 5. A count of 3 outruns the two barcodes and
  // the third read ends without a result; with no count, there is one read per barcode.
  const Case cases[] = {
      {"--scenario " + scenario + " --config " + configuration + " --count 3",
       {"configuration: default, changed by " + configuration, "1 0 Code 39 (8) 5 *ABC*",
        "2 0 Code 128 (13) 5 <GS>0112", "3 106 (no result)",
        "3 reads: 2 delivered, 0 rejected, 0 power-cycled, 1 without a result"}},
      {"--scenario " + scenario,
       {"configuration: default", "1 0 Code 39 (8) 6 *ABC1*", "2 0 Code 128 (13) 4 0112",
        "2 reads: 2 delivered, 0 rejected, 0 power-cycled, 0 without a result"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = Run("read " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const std::string& line : c.lines) EXPECT_TRUE(Has(run, line)) << line;
  }
}

TEST_F(ReadCommandTest, FaultyFilesStopItWithTheirLines) {
  const std::string configuration = Write("bad.cfg", "# fine\ncode128.option = 0x100\n");
  const std::string scenario = Write("bad.scn", "[barcode]\ndata = x\n");
  struct Case {
    std::string arguments;
    std::string error;
  };
  const Case cases[] = {
      {"--config " + configuration,
       "vynhw read: " + configuration + ":2: code128.option: 0x100 is outside 0..255\n"},
      {"--scenario " + scenario, "vynhw read: " + scenario + ":1: [barcode] without code_type\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = Run("read " + c.arguments);
    EXPECT_EQ(run.status, 2) << "an input-file error";
    // The whole error stream must equal this one line, so a second message would fail too.
    EXPECT_EQ(run.errors, c.error);
    EXPECT_TRUE(run.lines.empty()) << "nothing was read";
  }
}

}  // namespace
}  // namespace vyn::test

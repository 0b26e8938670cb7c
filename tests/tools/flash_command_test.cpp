// vynhw flash as a script runs it: standard output is not a terminal, so the
// progress comes as plain lines, and --json gives one object.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/emulator.h"
#include "support/sanitized_build.h"

namespace vyn::test {
namespace {

namespace fs = std::filesystem;

// The outcome of one run: `status` is the exit code, or -1 when the pipe could not be opened or
// the command did not exit normally; `lines` holds the output without the newlines.
struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

class FlashCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folder, since they reuse file names such as engine.scn.
    folder_ = fs::temp_directory_path() /
              ("vynhw-flash-" + std::to_string(getpid()) + "-" + info->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    // The temporary stream closes at the end of this statement, so the content is on disk before a
    // tool is given the path. Binary mode keeps bytes such as "\r\n" as they are.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Runs the tool with `arguments` and collects its standard output.
  static ToolRun Tool(const std::string& arguments) {
    const std::string command = ShellProgram(VYNHW_TOOL) + " " + arguments;
    // popen hands the command to a shell, so a caller can put redirections into `arguments`.
    // Without one, standard error is not collected.
    FILE* out = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (out == nullptr) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
      // A line of more than 4095 characters arrives in pieces, each its own entry, which a test
      // that counts lines would notice.
      std::string line = buffer;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      run.lines.push_back(line);
    }
    // pclose waits for the command to end and gives a wait status, which has to be decoded before
    // it compares with an exit code.
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // A 300-byte image that names the revision it brings.
  std::string Image() {
    std::string image = "boot Ver. TM11K02\r\n";
    // The text takes 19 bytes, and 281 'A's fill up the rest.
    image.resize(300, 'A');
    return Write("image.bin", image);
  }

 private:
  fs::path folder_;
};

TEST_F(FlashCommandTest, ShowsPlainProgressLinesAndTheNewRevision) {
  const std::string scenario = Write("engine.scn", "[engine]\nrevision = \"Ver. TM06J03m\"\n");
  const ToolRun run = Tool("flash --scenario " + scenario + " " + Image());
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> progress;
  for (const std::string& line : run.lines) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("progress ", 0) == 0) progress.push_back(line);
  }
  // Steps of 128 bytes give 0, 128 and 256, and the last 44 bytes end at 300. Comparing the whole
  // list also catches a missing, repeated or extra line.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"progress 0/300 bytes", "progress 128/300 bytes",
                                      "progress 256/300 bytes", "progress 300/300 bytes"}));
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "download result: 0 (completed)"),
            run.lines.end());
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "refused blocks:  none"),
            run.lines.end());
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "revision:        Ver. TM11K02"),
            run.lines.end());
}

TEST_F(FlashCommandTest, JsonReportsAFailedDownload) {
  const std::string scenario = Write("engine.scn", "[engine.faults]\ntransfer_answer = 06\n");
  const ToolRun run = Tool("flash --json --scenario " + scenario + " " + Image());
  EXPECT_EQ(run.status, 1);
  // Fatal, because the next statement indexes the first line.
  ASSERT_EQ(run.lines.size(), 1u) << "one object, no progress lines";
  const std::string& object = run.lines[0];
  for (const char* field : {"\"result\":2", "\"completed\":false", "\"progress\":[]",
                            "\"engine_works\":false", "\"image_bytes\":300"}) {
    EXPECT_NE(object.find(field), std::string::npos) << field << " in " << object;
  }
}

// The engine refuses the second block, and the third, which does not follow
// the last one it took: the download fails and says which.
TEST_F(FlashCommandTest, ReportsTheBlocksTheEngineRefused) {
  const std::string scenario = Write("engine.scn", "[engine.faults]\nnak_blocks = only 2\n");
  const ToolRun text = Tool("flash --scenario " + scenario + " " + Image());
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(std::find(text.lines.begin(), text.lines.end(), "download result: 2 (failed)"),
            text.lines.end());
  EXPECT_NE(std::find(text.lines.begin(), text.lines.end(), "refused blocks:  2, 3"),
            text.lines.end());
  const ToolRun json = Tool("flash --json --scenario " + scenario + " " + Image());
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_NE(json.lines[0].find("\"refused_blocks\":[2,3]"), std::string::npos) << json.lines[0];
}

// The image is read into memory once and downloaded from there: the largest
// image costs its own size, not twice that (a download the engine refuses at
// once keeps the library's share small).
TEST_F(FlashCommandTest, HoldsTheImageOnce) {
  if (!kMemoryMeasurable) GTEST_SKIP() << "the sanitizer's memory swamps the image's";
  constexpr size_t kLargest = size_t{16} << 20;
  const std::string refusing = Write("engine.scn", "[engine.faults]\ntransfer_answer = 06\n");
  // Gives the peak resident size of one run, which Linux counts in KiB. A lambda that returns a
  // value cannot use ASSERT_NE, hence the separate null check.
  const auto peak_kib = [&](const std::string& image) {
    const std::unique_ptr<ChildProcess> tool =
        ChildProcess::Start({VYNHW_TOOL_PROGRAM, "flash", "--json", "--scenario", refusing, image});
    EXPECT_NE(tool, nullptr);
    if (tool == nullptr) return long{0};
    EXPECT_EQ(tool->Wait(std::chrono::seconds(20)), 1) << tool->err();
    return tool->usage().ru_maxrss;
  };
  const long small = peak_kib(Image());
  const long largest = peak_kib(Write("largest.bin", std::string(kLargest, 'A')));
  // Subtracting the small run takes out the program's own memory. The limit is 16384 KiB * 3 / 2 =
  // 24576 KiB: one copy of the image fits below it, two copies (32768 KiB) do not.
  EXPECT_LT(largest - small, static_cast<long>(kLargest / 1024 * 3 / 2))
      << "peak " << largest << " KiB against " << small << " KiB for a small image";
}

TEST_F(FlashCommandTest, RefusesImagesThatCannotBeFlashed) {
  const std::string missing = (fs::temp_directory_path() / "no-such-image.bin").string();
  const std::string empty = Write("empty.bin", "");
  // `folder_` is private to the fixture, so the test gets the folder from a file written into it.
  const std::string folder = fs::path(empty).parent_path().string();
  struct Case {
    std::string image;
    std::string message;
  };
  // /dev/zero never reaches an end, so it has to be refused by its type, not by reading it.
  const Case cases[] = {
      {missing, missing + ": No such file or directory"},
      {empty, empty + ": an empty image"},
      {folder, folder + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    // The messages go to standard error; the redirection brings them into `lines`, where exactly
    // one is expected.
    const ToolRun run = Tool("flash " + c.image + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.image << ": an input-file error, not a crash";
    EXPECT_EQ(run.lines, std::vector<std::string>{"vynhw flash: " + c.message});
  }
  EXPECT_EQ(Tool("flash 2>/dev/null").status, 2) << "a usage error";
}

}  // namespace
}  // namespace vyn::test

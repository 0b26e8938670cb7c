// The guide's walkthrough of the engine model in a second process, run as
// written: its shell blocks from docs/host-backend.md, in order, with only
// the guide's /tmp/vynhw moved into a folder of the test's own and the
// tools' folders of the clone's release build made this build's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "support/child_process.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr auto kWalkthrough = 60s;
constexpr const char* kSection = "## Step by step: the engine model in a second process";
constexpr const char* kGuideFolder = "/tmp/vynhw";
// Where the guide finds the tools: the clone's release build. The engine's
// folder first, since the tool's is a prefix of it.
constexpr const char* kGuideEngineFolder = "$PWD/build/release/tools/vynhw-engine";
constexpr const char* kGuideToolFolder = "$PWD/build/release/tools/vynhw";

// The code blocks of one kind ("sh", "ini") in `text`, in order, with the
// indentation of a list item removed.
std::vector<std::string> Blocks(const std::string& text, const std::string& kind) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  std::string line, block, indent;
  bool inside = false;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(' ');
    const std::string trimmed = start == std::string::npos ? "" : line.substr(start);
    if (!inside && trimmed == "```" + kind) {
      inside = true;
      indent = line.substr(0, start);
      block.clear();
    } else if (inside && trimmed == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block +=
          (line.compare(0, indent.size(), indent) == 0 ? line.substr(indent.size()) : line) + "\n";
    }
  }
  return blocks;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Walkthrough, TheEngineModelInASecondProcessRunsAsWritten) {
  const std::string guide = ReadWholeFile(VYNHW_SOURCE_DIR "/docs/host-backend.md");
  const size_t section = guide.find(kSection);
  ASSERT_NE(section, std::string::npos);
  const std::string steps = guide.substr(section, guide.find("\n## ", section + 1) - section);
  const std::vector<std::string> shell = Blocks(steps, "sh");
  ASSERT_EQ(shell.size(), 3u) << "start the engine; write the settings; run the tool";

  TempFolder folder;
  const std::string wrappers = folder.path() + "/bin";
  std::string script = "set -e\ntrap 'kill %1' EXIT\n";
  for (const std::string& block : shell) script += block;
  script = ReplaceAll(script, kGuideFolder, folder.path());
  script = ReplaceAll(script, kGuideEngineFolder, PathFolderFor(VYNHW_ENGINE_PROGRAM, wrappers));
  script = ReplaceAll(script, kGuideToolFolder, PathFolderFor(VYNHW_TOOL_PROGRAM, wrappers));
  const std::unique_ptr<ChildProcess> run = ChildProcess::Start({"/bin/bash", "-c", script});
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->Wait(kWalkthrough), 0) << script << run->out() << run->err();
  EXPECT_THAT(run->out(), HasSubstr("\n0 checks failed, 0 warned\n")) << "the doctor";
  EXPECT_THAT(run->out(), HasSubstr("engine works:      yes\n"));
  EXPECT_THAT(run->out(), HasSubstr("port speed:        115200 bit/s\n"));
  EXPECT_THAT(run->out(), HasSubstr("\n3 reads: 3 delivered, 0 rejected"));
  EXPECT_THAT(run->out(), HasSubstr(" 6  *ABC1*\n")) << "as the guide says it arrives";
  EXPECT_THAT(run->out(), HasSubstr("event ring in " + folder.path() + "/memory"));
  EXPECT_THAT(run->out(), HasSubstr("power-off-end"));
}

}  // namespace
}  // namespace vyn::test

// The guide's walkthrough of the engine model in a second process, run as
// written: its shell blocks and its settings block are taken from
// docs/host-backend.md, with the guide's /tmp/vynhw moved into a folder of
// the test's own and the pseudo-terminal's name the one the engine printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "platform/settings.h"
#include "support/child_process.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr auto kWalkthrough = 60s;
constexpr const char* kSection = "## Step by step: the engine model in a second process";
constexpr const char* kGuideFolder = "/tmp/vynhw";
constexpr const char* kGuidePty = "/dev/pts/7";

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

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(Walkthrough, TheEngineModelInASecondProcessRunsAsWritten) {
  const std::string guide = ReadWholeFile(VYNHW_SOURCE_DIR "/docs/host-backend.md");
  const size_t section = guide.find(kSection);
  ASSERT_NE(section, std::string::npos);
  const std::string steps = guide.substr(section, guide.find("\n## ", section + 1) - section);
  const std::vector<std::string> shell = Blocks(steps, "sh");
  const std::vector<std::string> ini = Blocks(steps, "ini");
  ASSERT_EQ(shell.size(), 2u) << "start the engine; run the tool";
  ASSERT_EQ(ini.size(), 1u) << "the settings";

  TempFolder folder;
  const std::string settings = ReplaceAll(ini[0], kGuideFolder, folder.path());
  std::vector<std::string> errors;
  platform::Settings::Parse(settings, "reader.conf", &errors);
  EXPECT_EQ(errors, std::vector<std::string>{}) << "the guide's settings read without a word";

  // The settings block goes where its first line says, with the line the
  // engine printed; the engine ends with the script.
  const std::string script =
      "set -e\nexport PATH='" + Folder(VYNHW_TOOL_PROGRAM) + ":" + Folder(VYNHW_ENGINE_PROGRAM) +
      "':\"$PATH\"\n" + ReplaceAll(shell[0], kGuideFolder, folder.path()) +
      "trap 'kill %1' EXIT\n"
      "for i in $(seq 100); do [ -s engine.pty ] && break; sleep 0.05; done\n"
      "cat > reader.conf <<'END'\n" +
      settings +
      "END\n"
      "sed -i \"s|" +
      kGuidePty + "|$(cat engine.pty)|\" reader.conf\n" +
      ReplaceAll(shell[1], kGuideFolder, folder.path());
  const std::unique_ptr<ChildProcess> run = ChildProcess::Start({"/bin/bash", "-c", script});
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->Wait(kWalkthrough), 0) << run->out() << run->err();
  EXPECT_THAT(run->out(), HasSubstr("engine works:      yes\n"));
  EXPECT_THAT(run->out(), HasSubstr("port speed:        115200 bit/s\n"));
  EXPECT_THAT(run->out(), HasSubstr("\n3 reads: 3 delivered, 0 rejected"));
  EXPECT_THAT(run->out(), HasSubstr("event ring in " + folder.path() + "/memory"));
  EXPECT_THAT(run->out(), HasSubstr("power-off-end"));
}

}  // namespace
}  // namespace vyn::test

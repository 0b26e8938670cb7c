// The manual pages list the same options as the tools' --help, command by
// command, and the same commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "support/child_process.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using Names = std::set<std::string>;

constexpr const char* kCommonOptions = "Common options";
// This has to match the page's wording and stand on one line there, because Mentions looks at each
// line by itself.
constexpr const char* kTakesCommon = "Takes the common options";

// A tool that does not start gives an empty text, which shows up as missing options in the
// caller's comparison. A wrong exit status is reported, but the text is still returned.
std::string Help(const std::vector<std::string>& argv) {
  const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(argv);
  if (!tool) return "";
  EXPECT_EQ(tool->Wait(10s), 0) << argv.back();
  return tool->out();
}

// "--name" of every option line of a --help text.
Names HelpOptions(const std::string& help) {
  Names names;
  // Only a line indented by exactly two spaces counts, with -h or -V allowed before the long name:
  // "  -h, --help" gives "--help". Options mentioned in deeper indented text are left out.
  const std::regex option("^  (?:-[hV], )?(--[a-z0-9-]+)");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, option)) names.insert(match[1]);
  }
  return names;
}

// A manual page's text after `.SH`/`.SS` headings: heading -> its lines.
struct Section {
  std::string heading;
  std::vector<std::string> lines;
};

// The result is flat: a .SS heading ends the .SH section before it, so a section's lines do not
// include those of its subsections. Lines before the first heading are dropped.
std::vector<Section> Sections(const std::string& page) {
  std::vector<Section> sections;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0 || line.rfind(".SS ", 0) == 0) {
      std::string heading = line.substr(4);
      // A heading of several words is quoted in roff, and callers look it up without the quotes.
      if (heading.size() >= 2 && heading.front() == '"')
        heading = heading.substr(1, heading.size() - 2);
      sections.push_back({heading, {}});
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    }
  }
  return sections;
}

// The tags of the .TP items of a section, roff escapes removed: the options
// ("--json") or, with `words`, the first word of each ("info").
Names Items(const Section& section, bool words = false) {
  Names names;
  const std::regex option("--[a-z0-9-]+");
  // The tag is the line after .TP, so a .TP on the last line has none. Writing the bound as i + 1
  // also keeps an empty section from wrapping below zero.
  for (size_t i = 0; i + 1 < section.lines.size(); ++i) {
    if (section.lines[i] != ".TP") continue;
    std::string tag = section.lines[i + 1];
    // Turns "\-\-json" into "--json". Only the backslashes go, so a tag must set its font by
    // macro: the letters of an inline font escape would remain and could join the option's name.
    tag.erase(std::remove(tag.begin(), tag.end(), '\\'), tag.end());
    if (words) {
      // The tag has the form ".B info": the macro comes first, the command second.
      std::istringstream parts(tag);
      std::string macro, word;
      parts >> macro >> word;
      names.insert(word);
      continue;
    }
    // One tag may name several options, and each is taken.
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), option);
         it != std::sregex_iterator(); ++it) {
      if (it->str() != "--") names.insert(it->str());
    }
  }
  return names;
}

// The pointer refers into the caller's vector, which must outlive it and stay unchanged. It is
// null when no section has exactly this heading.
const Section* Find(const std::vector<Section>& sections, const std::string& heading) {
  for (const Section& section : sections) {
    if (section.heading == heading) return &section;
  }
  return nullptr;
}

bool Mentions(const Section& section, const std::string& text) {
  for (const std::string& line : section.lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(ManPages, VynhwListsEachCommandWithTheOptionsOfItsHelp) {
  const std::vector<Section> page = Sections(ReadWholeFile(VYNHW_SOURCE_DIR "/docs/man/vynhw.1"));
  const Section* commands = Find(page, "COMMANDS");
  const Section* common = Find(page, kCommonOptions);
  ASSERT_NE(commands, nullptr);
  ASSERT_NE(common, nullptr);

  Names listed;
  // Command lines begin with a lower-case word after two spaces; option lines begin with a dash
  // there and do not match.
  const std::regex command_line("^  ([a-z]+) ");
  std::istringstream usage(Help({VYNHW_TOOL_PROGRAM, "--help"}));
  for (std::string line; std::getline(usage, line);) {
    std::smatch match;
    if (std::regex_search(line, match, command_line)) listed.insert(match[1]);
  }
  // Comparing sets catches a command missing on either side, but not a difference in order.
  EXPECT_EQ(Items(*commands, true), listed);

  for (const std::string& command : listed) {
    SCOPED_TRACE(command);
    const Section* own = Find(page, command);
    ASSERT_NE(own, nullptr) << "a section for each command";
    Names documented = Items(*own);
    // The help of a command prints the common options too, while the page lists them once, so they
    // are added before comparing.
    if (Mentions(*own, kTakesCommon)) {
      const Names shared = Items(*common);
      documented.insert(shared.begin(), shared.end());
    }
    EXPECT_EQ(documented, HelpOptions(Help({VYNHW_TOOL_PROGRAM, command, "--help"})));
  }
}

TEST(ManPages, VynhwEngineListsTheOptionsOfItsHelp) {
  const std::vector<Section> page =
      Sections(ReadWholeFile(VYNHW_SOURCE_DIR "/docs/man/vynhw-engine.1"));
  const Section* options = Find(page, "OPTIONS");
  ASSERT_NE(options, nullptr);
  // Only items directly under OPTIONS count; one moved below a subsection heading would be
  // reported as missing.
  EXPECT_EQ(Items(*options), HelpOptions(Help({VYNHW_ENGINE_PROGRAM, "--help"})));
}

}  // namespace
}  // namespace vyn::test

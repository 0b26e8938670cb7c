// The one comment rule and the strict errors of the three line formats:
// settings, scenario and configuration files read their lines alike.
#include "platform/line_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/text_file.h"
#include "sim/scenario_file.h"
#include "tools/vynhw/configuration_file.h"

namespace vyn::platform {
namespace {

using Errors = std::vector<std::string>;
using namespace std::string_literals;

TEST(LineFormat, CommentsStartAtTheLineOrAfterABlankOutsideQuotes) {
  struct Case {
    const char* line;
    const char* kept;
  };
  // WithoutComment cuts from the mark to the end of the line but leaves the blank before it: "a =
  // b # after a value" gives "a = b ", trailing space included, so it does no trimming of its own.
  // A backslash before a quote keeps the quoted part open, which is why the # in "q \" # still
  // quoted" survives and only the ; after the closing quote starts a comment.
  const Case cases[] = {
      {"# whole line", ""},
      {"; whole line", ""},
      {"a = b # after a value", "a = b "},
      {"a = b\t; after a tab", "a = b\t"},
      {"a = b#c", "a = b#c"},  // no blank before it: part of the value
      {"a = b;c", "a = b;c"},
      {"a = \"x # y ; z\" # real", "a = \"x # y ; z\" "},
      {"a = \"q \\\" # still quoted\" ; c", "a = \"q \\\" # still quoted\" "},
      {"Drivers\\TALMO\\Laser\\PortLog = 2 ; mode", "Drivers\\TALMO\\Laser\\PortLog = 2 "},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutComment(c.line), c.kept) << c.line;
}

// Lines of any white space, form feeds and vertical tabs too, are blank in
// every format (such a line once read before the start of its text).
TEST(LineFormat, LinesOfOnlyWhiteSpaceAreBlankInEveryFormat) {
  // Blank lines stand before the header, between the header and its key, and at the end. The
  // middle one must not end the section, or the key would not be found as sim.scenario below.
  const std::string text = "\f\f\n \v\t\r\n[sim]\n\f\nscenario = a.scn\n\v\f\n";
  Errors errors;
  const Settings settings = Settings::Parse(text, &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(settings.GetOr("sim.scenario", ""), "a.scn");

  sim::Scenario scenario;
  // The same list serves each parser in turn, so it is emptied first; otherwise an error from one
  // format would also fail the check of the next.
  errors.clear();
  EXPECT_TRUE(sim::ParseScenario("\f\n[engine]\n\v\nscan_time_ms = 40\n\f\f", &scenario, &errors));
  EXPECT_EQ(errors, Errors{});

  LscConfiguration configuration = {};
  errors.clear();
  EXPECT_TRUE(cli::ParseConfiguration("\f\ndecode_level = 3\n\v\f", "", &configuration, &errors));
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(configuration.DecodeLevel, 3);
}

// The same value with a trailing comment reads the same in each format.
TEST(LineFormat, EveryFormatDropsATrailingComment) {
  Errors errors;
  const Settings settings = Settings::Parse(
      "[host]\nmemory.folder = /tmp/vynhw/memory  # the same folder as --windows\n"
      "[sim]\nscenario = \"my # engine.scn\" ; quoted\n",
      &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(settings.GetOr("host.memory.folder", ""), "/tmp/vynhw/memory");
  // The quotes themselves are gone from the value, while the # between them is kept as text.
  EXPECT_EQ(settings.GetOr("sim.scenario", ""), "my # engine.scn");

  sim::Scenario scenario;
  // The streamed message is evaluated only when the expectation fails, so errors.front() is not
  // called on the empty list of a successful parse.
  EXPECT_TRUE(sim::ParseScenario(
      "[engine]\nscan_time_ms = 40   # a fast engine\nrevision = \"Ver. #1\" ; quoted\n", &scenario,
      &errors))
      << errors.front();
  // The file gives milliseconds and the scenario holds nanoseconds: 40 * 1,000,000 = 40,000,000.
  EXPECT_EQ(scenario.engine.scan_time_ns, 40'000'000u);
  EXPECT_EQ(scenario.engine.revision, "Ver. #1");

  LscConfiguration configuration = {};
  EXPECT_TRUE(
      cli::ParseConfiguration("decode_level = 3 ; stricter\n", "", &configuration, &errors));
  EXPECT_EQ(configuration.DecodeLevel, 3);
}

TEST(LineFormat, SettingsRefuseUnknownSectionsKeysAndValues) {
  struct Case {
    // A std::string rather than a const char*, because the last case holds a NUL: with the s
    // suffix on its literal the text keeps its full length instead of ending at "ye".
    std::string text;
    Errors errors;
  };
  const Case cases[] = {
      {"backend = hots\n", {"my.conf:1: backend: expected sim or host, not 'hots'"}},
      {"colour = blue\n", {"my.conf:1: unknown key 'colour' before any section"}},
      {"[hots]\nserial.COM3 = /dev/ttyS0\n", {"my.conf:1: unknown section [hots]"}},
      {"[host]\nserial.asume_cts = yes\n", {"my.conf:2: unknown key 'serial.asume_cts' in [host]"}},
      {"[host]\nserial.assume_cts = maybe\n",
       {"my.conf:2: serial.assume_cts: expected yes or no, not 'maybe'"}},
      {"[host]\nserial.com =\n", {"my.conf:2: unknown key 'serial.com' in [host]"}},
      {"[host]\ndebug.output = printer\n",
       {"my.conf:2: debug.output: expected stderr, syslog or file:PATH, not 'printer'"}},
      {"[host]\ndebug.output = file:\n",
       {"my.conf:2: debug.output: expected stderr, syslog or file:PATH, not 'file:'"}},
      {"[host]\nio.dev_mem = yes\n",
       {"my.conf:2: io.dev_mem: expected no or yes-i-am-on-the-board, not 'yes'"}},
      {"[sim\nscenario = x\n", {"my.conf:1: a section header ends with ']'"}},
      {"[sim]\njust words\n", {"my.conf:2: expected key = value"}},
      // Bytes that do not print are shown, not sent to the terminal: a NUL
      // would end the message there.
      {"[host]\nprompts = ye\0s\x1b\n"s,
       {"my.conf:2: prompts: expected yes or no, not 'ye\\x00s\\x1B'"}},
  };
  for (const Case& c : cases) {
    Errors errors;
    Settings::Parse(c.text, "my.conf", &errors);
    EXPECT_EQ(errors, c.errors) << c.text;
  }
  // The accepted counterpart of the table above: YES in capitals and 0 both pass as yes-or-no
  // values, and [registry] takes a key name of the user's own choosing where the other sections
  // refuse unknown ones.
  Errors errors;
  // A byte order mark, as an editor on Windows writes it, is no part of the
  // first key.
  Settings::Parse(
      "\xEF\xBB\xBF"
      "backend = host\n[host]\nserial.COM3 = /dev/ttyUSB0\nserial.COM1 = /dev/ttyS0\n"
      "serial.assume_cts = YES\ndebug.output = file:debug.log\nio.dev_mem = no\nprompts = 0\n"
      "files.folder = f\nmemory.folder = m\ncontrol.device = c\neeprom.library = e\n"
      "[registry]\nAny\\Key\\Name = 1\n[sim]\nscenario = s.scn\n",
      "my.conf", &errors);
  EXPECT_EQ(errors, Errors{}) << "every documented key";
}

// What follows a broken header belongs to no section: it neither changes
// the section before it nor reaches the one it meant.
TEST(LineFormat, KeysAfterABrokenSectionHeaderAreNotApplied) {
  Errors errors;
  const Settings settings =
      Settings::Parse("[sim]\nscenario=a\n[host\nscenario=b\n", "my.conf", &errors);
  EXPECT_EQ(settings.GetOr("sim.scenario", ""), "a");
  EXPECT_FALSE(settings.Get("host.scenario").has_value());
  EXPECT_EQ(errors, Errors{"my.conf:3: a section header ends with ']'"});
}

TEST(LineFormat, EveryFormatSkipsAByteOrderMark) {
  Errors errors;
  sim::Scenario scenario;
  EXPECT_TRUE(sim::ParseScenario("\xEF\xBB\xBF[engine]\nscan_time_ms = 40\n", &scenario, &errors));
  EXPECT_EQ(scenario.engine.scan_time_ns, 40'000'000u);
  LscConfiguration configuration = {};
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and "decode" starts with three of them. The "[" in the scenario text above ends the
  // escape by itself, so that literal needs no split.
  EXPECT_TRUE(
      cli::ParseConfiguration("\xEF\xBB\xBF"
                              "decode_level = 3\n",
                              "", &configuration, &errors));
  EXPECT_EQ(configuration.DecodeLevel, 3);
  EXPECT_EQ(errors, Errors{});
}

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture do not share a folder and
    // TearDown of one cannot delete the files of the other.
    folder_ = std::filesystem::temp_directory_path() /
              ("vynhw-input-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder() const { return folder_.string(); }
  std::string Write(const std::string& name, size_t bytes) {
    const std::string path = (folder_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so all the bytes are in the
    // file before its path is returned.
    std::ofstream(path) << std::string(bytes, 'x');
    return path;
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(InputFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  const std::string small = Write("small", 10);
  const std::string big = Write("big", 101);
  const std::string at_limit = Write("at-limit", 100);
  struct Case {
    std::string path;
    std::string error;  // empty: read
  };
  // The limit is inclusive: 100 bytes are read, 101 are refused. /dev/zero never ends, yet it is
  // refused for its kind and not for its size, as the folder is.
  const Case cases[] = {
      {small, ""},
      {at_limit, ""},
      {big, big + ": larger than the limit of 100 bytes"},
      {folder(), folder() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {folder() + "/missing", folder() + "/missing: No such file or directory"},
      // Reported as 0 bytes long, but longer: the limit holds while reading.
      {"/proc/self/status", "/proc/self/status: larger than the limit of 100 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<std::string> text = ReadLimitedFile(c.path, 100, &error);
    // Text and error exclude each other: a file that is read leaves the error empty, and a refused
    // one gives no text.
    EXPECT_EQ(text.has_value(), c.error.empty()) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(InputFileTest, EachFormatRefusesWhatIsNotARegularFile) {
  Errors errors;
  sim::Scenario scenario;
  EXPECT_FALSE(sim::LoadScenarioFile("/dev/zero", &scenario, &errors));
  LscConfiguration configuration = {};
  EXPECT_FALSE(cli::LoadConfigurationFile(folder(), &configuration, &errors));
  Settings::Load(folder(), &errors);
  // One entry for each loader, in the order of the calls, which shows that they append to the list
  // and do not clear it. The outer parentheses are needed because the macro would otherwise split
  // its arguments at the commas inside the braces.
  EXPECT_EQ(errors, (Errors{"/dev/zero: not a regular file", folder() + ": not a regular file",
                            folder() + ": not a regular file"}));
}

}  // namespace
}  // namespace vyn::platform

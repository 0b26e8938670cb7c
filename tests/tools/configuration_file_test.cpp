/*
 * Feeds configuration text to the parser and compares the resulting settings, or the list of error
 * messages, with what is expected. Each parse starts from the library's default settings, so a
 * field the text doesn't name must keep its default. Cases that expect success go through Parse()
 * and check the error list; cases that expect failure call the parser directly, because they also
 * check its return value. The last two tests add file access: a path that cannot be opened, and
 * the example block inside the configuration guide.
 */
#include "tools/vynhw/configuration_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

using cli::ParseConfiguration;
using Errors = std::vector<std::string>;

LscConfiguration Default() {
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  return configuration;
}

// Drops the parser's return value, so callers must check `errors` to know that the text was
// accepted.
LscConfiguration Parse(const std::string& text, Errors* errors) {
  LscConfiguration configuration = Default();
  ParseConfiguration(text, "", &configuration, errors);
  return configuration;
}

TEST(ConfigurationFile, EveryKeySetsItsField) {
  Errors errors;
  const LscConfiguration c = Parse(R"(
# every kind of key
enable = code39, CODABAR, slot.6, slot.16   # names and numbers
slot.6.min_length = 8
Code128.Max_Length = 0x50
code128.option = 0x04
upc_ean7.check_verify = 3
slot.31.check_transmit = 255
read_mode = 4
engine_options = 0x2D
decode_level = -2
swing_enable = 4294967295
)",
                                   &errors);
  EXPECT_EQ(errors, Errors{});
  LscConfiguration expected = Default();
  // An `enable` line replaces the default flags instead of adding to them: slots 0, 1, 6 and 16
  // give 0x10043, while the defaults have all of bits 0 to 16 set.
  expected.EnableFlags = 0x1 | 0x2 | 0x40 | 0x10000;
  expected.Slot[6].MinLength = 8;
  // The key is written `Code128.Max_Length` in the text, so this also shows that case doesn't
  // matter and that code128 is slot 9.
  expected.Slot[9].MaxLength = 0x50;
  expected.Slot[9].Option = 0x04;
  expected.Slot[5].CheckVerify = 3;
  expected.Slot[31].CheckTransmit = 255;
  expected.ReadMode = 4;
  expected.EngineOptions = 0x2D;
  expected.DecodeLevel = -2;
  expected.SwingEnable = 0xFFFFFFFF;
  EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0) << "no other byte changes";
}

TEST(ConfigurationFile, EnableListsApplyInOrder) {
  struct Case {
    const char* text;
    uint32_t enable_flags;
  };
  // `enable` sets the flags to exactly its list, whereas `disable` clears bits from what is there.
  // So the fifth text goes from 0x1FFFF to 0x3 and then to 0x2, and the fourth clears bits 2 and 4
  // of the defaults, leaving 0x1FFEB.
  const Case cases[] = {
      {"", 0x1FFFF},
      {"enable = none", 0},
      {"enable = none\nenable = all", 0x1FFFF},
      {"disable = upc_ean_addon, upc_ean7_addon", 0x1FFFF & ~0x14u},
      {"enable = code39, codabar\ndisable = code39", 0x2},
      {"disable = all\nenable = slot.9", 0x200},
  };
  for (const Case& c : cases) {
    Errors errors;
    EXPECT_EQ(Parse(c.text, &errors).EnableFlags, c.enable_flags) << c.text;
    EXPECT_EQ(errors, Errors{}) << c.text;
  }
}

TEST(ConfigurationFile, ErrorsNameTheirLine) {
  struct Case {
    std::string text;
    Errors errors;
  };
  const Case cases[] = {
      {"\n\nenabel = all\n", {"line 3: unknown key 'enabel'"}},
      {"code39.colour = 1\n", {"line 1: unknown key 'code39.colour'"}},
      {"just words\n", {"line 1: expected key = value"}},
      {"= 4\n", {"line 1: expected key = value"}},
      {"code93.option = 1\n",
       {"line 1: code93.option: unknown slot 'code93' (slot.0 to slot.31, or a name)"}},
      {"slot.32.option = 1\n",
       {"line 1: slot.32.option: unknown slot 'slot.32' (slot.0 to slot.31, or a name)"}},
      {"code128.option = 300\n", {"line 1: code128.option: 300 is outside 0..255"}},
      {"read_mode = -1\n", {"line 1: read_mode: -1 is outside 0..255"}},
      {"decode_level = 2147483648\n",
       {"line 1: decode_level: 2147483648 is outside -2147483648..2147483647"}},
      {"slot.1.min_length = 1O\n", {"line 1: slot.1.min_length: expected a number, not '1O'"}},
      {"enable = code39,, codabar\n", {"line 1: enable: an empty item in the list"}},
      {"disable = slot.20\n",
       {"line 1: disable: slot.20 has no enable bit (only slot.0 to slot.16)"}},
      {"read_mode = x\nread_mode = 4\nengine_options = y\n",
       {"line 1: read_mode: expected a number, not 'x'",
        "line 3: engine_options: expected a number, not 'y'"}},
  };
  for (const Case& c : cases) {
    Errors errors;
    LscConfiguration configuration = Default();
    EXPECT_FALSE(ParseConfiguration(c.text, "", &configuration, &errors)) << c.text;
    EXPECT_EQ(errors, c.errors) << c.text;
  }
}

TEST(ConfigurationFile, FileErrorsCarryThePath) {
  LscConfiguration configuration = Default();
  Errors errors;
  EXPECT_FALSE(ParseConfiguration("\nread_mode = x\n", "my.cfg", &configuration, &errors));
  EXPECT_EQ(errors, Errors{"my.cfg:2: read_mode: expected a number, not 'x'"});
  errors.clear();
  EXPECT_FALSE(cli::LoadConfigurationFile("/nonexistent/my.cfg", &configuration, &errors));
  EXPECT_EQ(errors, Errors{"/nonexistent/my.cfg: No such file or directory"});
}

TEST(ConfigurationFile, TheGuidesExampleReads) {
  std::ifstream guide(VYNHW_CONFIGURATION_GUIDE);
  ASSERT_TRUE(guide) << VYNHW_CONFIGURATION_GUIDE;
  std::stringstream text;
  text << guide.rdbuf();
  const std::string doc = text.str();
  const size_t start = doc.find("```ini\n");
  ASSERT_NE(start, std::string::npos);
  // The 7 is the length of the opening fence with its newline; the search starts after it so that
  // it finds the closing fence and not the opening one.
  const size_t end = doc.find("```", start + 7);
  Errors errors;
  const LscConfiguration c = Parse(doc.substr(start + 7, end - start - 7), &errors);
  EXPECT_EQ(errors, Errors{});
  // 0x1FFFD: every enable bit but that of slot 1, codabar.
  EXPECT_EQ(c.EnableFlags, 0x1FFFFu & ~0x2u);
  EXPECT_EQ(c.Slot[9].Option, 0x04);
  EXPECT_EQ(c.DecodeLevel, 3);
}

}  // namespace
}  // namespace vyn::test

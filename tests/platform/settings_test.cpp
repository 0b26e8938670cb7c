/*
 * Parses settings from text or a file and reads them back by section and key, ignoring case. A bad
 * line is reported in the error list without costing the good lines their values, and relative
 * paths depend on where the settings were loaded from.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace vyn::platform {
namespace {

TEST(Settings, ParsesSectionsKeysAndQuotedValues) {
  std::vector<std::string> errors;
  const Settings settings = Settings::Parse(
      "# a comment\n"
      "backend = host\n"
      "\n"
      "[sim]\n"
      "  Scenario =  engine.scn  \n"
      "; another comment\n"
      "[registry]\n"
      "Drivers\\TALMO\\Laser\\DecodeOptions\\Command1 = \"C60400FF9C11\"\n"
      "Drivers\\TALMO\\Laser\\PortLog = 2\n"
      "this line is wrong\n",
      &errors);
  EXPECT_EQ(settings.GetOr("backend", "sim"), "host");
  EXPECT_EQ(settings.GetOr("SIM.scenario", ""), "engine.scn") << "keys ignore case";
  EXPECT_FALSE(settings.Get("scenario").has_value()) << "a key belongs to its section";
  const std::vector<Settings::Entry> registry = settings.Section("registry");
  // Section entries keep the file's order and the spelling of their names, without the section's
  // prefix.
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry[0].first, "Drivers\\TALMO\\Laser\\DecodeOptions\\Command1");
  EXPECT_EQ(registry[0].second, "C60400FF9C11");
  EXPECT_EQ(registry[1].second, "2");
  EXPECT_EQ(errors, std::vector<std::string>{"line 10: expected key = value"});
}

TEST(Settings, LaterValuesWinAndSetOverrides) {
  Settings settings = Settings::Parse("a = 1\na = 2\n");
  EXPECT_EQ(settings.GetOr("a", ""), "2");
  settings.Set("A", "3");
  EXPECT_EQ(settings.GetOr("a", ""), "3");
  EXPECT_EQ(settings.GetOr("missing", "fallback"), "fallback");
}

TEST(Settings, RelativePathsResolveAgainstTheFile) {
  std::vector<std::string> errors;
  // The file does not exist, hence the one error, but its folder is remembered all the same.
  // Settings that came from no file leave a relative path as it is.
  const Settings settings = Settings::Load("/nonexistent/dir/vynhw.conf", &errors);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(settings.ResolvePath("engine.scn"), "/nonexistent/dir/engine.scn");
  EXPECT_EQ(settings.ResolvePath("/abs/engine.scn"), "/abs/engine.scn");
  EXPECT_EQ(Settings().ResolvePath("engine.scn"), "engine.scn");
}

}  // namespace
}  // namespace vyn::platform

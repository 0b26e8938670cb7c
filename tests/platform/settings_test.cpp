/*
 * Checks how configuration text becomes looked-up values and how a path in it is resolved. Text is
 * parsed into keys prefixed by their section, faulty lines are collected as errors while the rest
 * is kept, and lookups ignore case. Paths depend on the file the settings were loaded from, so
 * those tests go through Load, or call the path rule directly to try both systems' styles.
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
  // The fallback differs from the expected value, so a key that was not found cannot pass.
  EXPECT_EQ(settings.GetOr("backend", "sim"), "host");
  EXPECT_EQ(settings.GetOr("SIM.scenario", ""), "engine.scn") << "keys ignore case";
  EXPECT_FALSE(settings.Get("scenario").has_value()) << "a key belongs to its section";
  const std::vector<Settings::Entry> registry = settings.Section("registry");
  ASSERT_EQ(registry.size(), 2u);
  // Section returns its entries in file order, with the section's name removed and the key's own
  // case kept.
  EXPECT_EQ(registry[0].first, "Drivers\\TALMO\\Laser\\DecodeOptions\\Command1");
  EXPECT_EQ(registry[0].second, "C60400FF9C11");
  EXPECT_EQ(registry[1].second, "2");
  // Comments and blank lines count too, which makes the wrong line number 10. It does not stop the
  // parse.
  EXPECT_EQ(errors, std::vector<std::string>{"line 10: expected key = value"});
}

TEST(Settings, LaterValuesWinAndSetOverrides) {
  Settings settings = Settings::Parse("a = 1\na = 2\n");
  EXPECT_EQ(settings.GetOr("a", ""), "2");
  // Set finds the key whatever its case, so "A" replaces the value read as "a".
  settings.Set("A", "3");
  EXPECT_EQ(settings.GetOr("a", ""), "3");
  EXPECT_EQ(settings.GetOr("missing", "fallback"), "fallback");
}

TEST(Settings, RelativePathsResolveAgainstTheFile) {
  std::vector<std::string> errors;
  // The file does not exist. That gives one error, but the path is remembered and still serves as
  // the base for relative values.
  const Settings settings = Settings::Load("/nonexistent/dir/vynhw.conf", &errors);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(settings.ResolvePath("engine.scn"), "/nonexistent/dir/engine.scn");
  EXPECT_EQ(settings.ResolvePath("/abs/engine.scn"), "/abs/engine.scn");
  // Settings that came from no file have no folder to add, so the value stays as it is.
  EXPECT_EQ(Settings().ResolvePath("engine.scn"), "engine.scn");
}

// Both systems' rules on either system; the library follows its own.
TEST(Settings, PathsResolveByTheRulesOfEachSystem) {
  struct Case {
    const char* origin;
    const char* value;
    const char* posix;
    const char* windows;
  };
  // A backslash or a drive letter means something only under the Windows rules. For
  // "Z:\dir\s.conf" the POSIX rules find no slash, hence no folder, and give plain "a.scn"; the
  // Windows rules give "Z:\dir\a.scn". An empty value stays empty instead of becoming the folder.
  const Case kCases[] = {
      {"/etc/vynhw/s.conf", "a.scn", "/etc/vynhw/a.scn", "/etc/vynhw/a.scn"},
      {"/etc/vynhw/s.conf", "/srv/a.scn", "/srv/a.scn", "/srv/a.scn"},
      {"Z:\\dir\\s.conf", "a.scn", "a.scn", "Z:\\dir\\a.scn"},
      {"Z:\\dir\\s.conf", "sub\\a.scn", "sub\\a.scn", "Z:\\dir\\sub\\a.scn"},
      {"Z:/dir/s.conf", "Z:\\dir\\a.scn", "Z:/dir/Z:\\dir\\a.scn", "Z:\\dir\\a.scn"},
      {"Z:/dir/s.conf", "c:a.scn", "Z:/dir/c:a.scn", "c:a.scn"},
      {"Z:/dir/s.conf", "\\top\\a.scn", "Z:/dir/\\top\\a.scn", "\\top\\a.scn"},
      {"Z:/dir/s.conf", "\\\\server\\share\\a.scn", "Z:/dir/\\\\server\\share\\a.scn",
       "\\\\server\\share\\a.scn"},
      {"Z:s.conf", "a.scn", "a.scn", "Z:a.scn"},
      {"s.conf", "a.scn", "a.scn", "a.scn"},
      {"/etc/vynhw/s.conf", "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.origin) + " + " + c.value);
    EXPECT_EQ(PathFromFileFolder(c.origin, c.value, PathStyle::kPosix), c.posix);
    EXPECT_EQ(PathFromFileFolder(c.origin, c.value, PathStyle::kWindows), c.windows);
    std::vector<std::string> errors;
    // The errors are collected but not checked, since only the remembered path matters here.
    const Settings settings = Settings::Load(c.origin, &errors);
    EXPECT_EQ(settings.ResolvePath(c.value),
              kNativePathStyle == PathStyle::kWindows ? c.windows : c.posix);
  }
#if defined(_WIN32)
  EXPECT_EQ(kNativePathStyle, PathStyle::kWindows);
#else
  EXPECT_EQ(kNativePathStyle, PathStyle::kPosix);
#endif
}

}  // namespace
}  // namespace vyn::platform

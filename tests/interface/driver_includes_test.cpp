// The driver reaches the system only through the platform layer: no file of
// it outside src/platform/ includes anything but the standard library and
// the project's own headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

// The standard library headers that do not reach the operating system.
const std::set<std::string> kStandardHeaders = {
    "algorithm",        "array",    "atomic",  "bit",         "cassert",
    "cctype",           "cerrno",   "climits", "cmath",       "cstdarg",
    "cstddef",          "cstdint",  "cstdio",  "cstdlib",     "cstring",
    "initializer_list", "iterator", "limits",  "mutex",       "new",
    "numeric",          "optional", "span",    "string_view", "tuple",
    "type_traits",      "utility",
};

TEST(DriverIncludes, OnlyStandardHeadersOutsideThePlatformLayer) {
  const std::filesystem::path src = std::filesystem::path(VYNHW_SOURCE_DIR) / "src";
  const std::regex system_include(R"(^\s*#\s*include\s*<([^>]+)>)");
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::filesystem::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
      continue;
    }
    if (path.lexically_relative(src).begin()->string() == "platform") continue;
    ++files;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, system_include)) {
        EXPECT_TRUE(kStandardHeaders.count(match[1])) << path << ": <" << match[1] << ">";
      }
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace

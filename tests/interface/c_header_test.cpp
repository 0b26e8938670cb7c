/*
 * Calls check functions through C linkage, which keeps their names unmangled whichever of the two
 * languages defines them, and takes a return of 0 as success.
 */
#include <gtest/gtest.h>

#include <utility>

extern "C" {
int vynhw_c_header_check(void);
// One copy of the header check per language standard.
int vynhw_header_c99(void);
int vynhw_header_c11(void);
int vynhw_header_c17(void);
int vynhw_header_c23(void);
int vynhw_header_cxx11(void);
int vynhw_header_cxx14(void);
int vynhw_header_cxx17(void);
int vynhw_header_cxx20(void);
}

TEST(CHeader, CompilesAsC99AndCallsTheExports) { EXPECT_EQ(vynhw_c_header_check(), 0); }

TEST(CHeader, EveryLanguageStandardCallsTheExports) {
  const std::pair<const char*, int (*)()> checks[] = {
      {"C99", vynhw_header_c99},     {"C11", vynhw_header_c11},     {"C17", vynhw_header_c17},
      {"C23", vynhw_header_c23},     {"C++11", vynhw_header_cxx11}, {"C++14", vynhw_header_cxx14},
      {"C++17", vynhw_header_cxx17}, {"C++20", vynhw_header_cxx20},
  };
  // EXPECT lets the loop go on after a failure, so one run names each standard whose copy returned
  // nonzero.
  for (const auto& [standard, check] : checks) EXPECT_EQ(check(), 0) << standard;
}

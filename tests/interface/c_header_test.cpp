#include <gtest/gtest.h>

extern "C" int vynhw_c_header_check(void);

TEST(CHeader, CompilesAsC99AndCallsTheExports) { EXPECT_EQ(vynhw_c_header_check(), 0); }

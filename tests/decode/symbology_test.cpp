/*
 * Checks the two steps that turn an engine code into what the caller sees: ConvertSymbology maps
 * the code, and CutAddon shortens the data and clears the add-on flags in place. The mapping is
 * tried on all 256 byte values, so a new row has to be listed here too. The cutting is tried
 * around the length of the add-on, where it must leave everything as it was.
 */
#include "decode/symbology.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

TEST(Symbology, ConvertMapsEveryRowAndNothingElse) {
  struct Row {
    uint8_t engine_code;
    uint32_t caller_code;
  };
  const std::vector<Row> rows = {
      {0x01, 8},      {0x02, 9},  {0x03, 13},     {0x04, 10},     {0x05, 16}, {0x06, 11},
      {0x07, 12},     {0x08, 3},  {0x48, 0x4003}, {0x88, 0x2003}, {0x09, 7},  {0x49, 0x4007},
      {0x89, 0x2007}, {0x0A, 5},  {0x4A, 0x4005}, {0x8A, 0x2005}, {0x0B, 2},  {0x4B, 0x4002},
      {0x8B, 0x2002}, {0x0E, 14}, {0x0F, 15},     {0x13, 8},      {0x23, 18}, {0x24, 17},
      {0x25, 19},     {0x26, 23},
  };
  ASSERT_EQ(rows.size(), 26u);
  std::set<int> listed;
  for (const Row& row : rows) {
    EXPECT_EQ(ConvertSymbology(row.engine_code), row.caller_code) << int{row.engine_code};
    listed.insert(row.engine_code);
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    if (listed.count(byte) == 0) {
      EXPECT_EQ(ConvertSymbology(static_cast<uint8_t>(byte)), 0u) << byte;
    }
  }
}

TEST(Symbology, CutAddonRemovesTheFlaggedAddon) {
  struct Case {
    uint32_t symbology;
    std::string data;
    bool cut;
    uint32_t symbology_out;
    uint16_t length_out;
  };
  for (const Case& c : {
           Case{0x4003, "12345678901299", true, 3, 12},
           Case{0x2003, "123456", true, 3, 1},
           Case{0x4007, "123", true, 7, 1},
           Case{0x2003, "12345", false, 0x2003, 5},  // not longer than the add-on
           Case{0x4002, "12", false, 0x4002, 2},
           Case{0x4005, "", false, 0x4005, 0},
           Case{3, "1234567890", false, 3, 10},  // no flag
           // Both flags: the 2-character add-on wins and both flags go.
           Case{0x6003, "1234", true, 3, 2},
       }) {
    SCOPED_TRACE(c.data);
    std::vector<uint8_t> buffer(c.data.begin(), c.data.end());
    // One byte past the data, it shows whether the end was written to, and it keeps buffer[length]
    // in range when nothing is cut.
    buffer.push_back('#');
    uint16_t length = static_cast<uint16_t>(c.data.size());
    uint32_t symbology = c.symbology;
    EXPECT_EQ(CutAddon(buffer.data(), &length, &symbology), c.cut);
    EXPECT_EQ(symbology, c.symbology_out);
    // Fatal, because the lines below use the length to index the buffer.
    ASSERT_EQ(length, c.length_out);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.data.substr(0, length));
    // A cut writes a 0 byte at the new end; otherwise nothing is written.
    EXPECT_EQ(buffer[length], c.cut ? 0 : '#');
  }
}

}  // namespace
}  // namespace vyn::test

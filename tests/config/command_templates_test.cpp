/*
 * Holds the expected packets as hex text and compares the built-in templates with them over the
 * full record width. One pass parses each row, pads it with zeros and matches it with the record
 * of the same index; another checks the rows on their own, so that a slip in the text shows as a
 * wrong length or shape. The alternative table is described as the default one with two bytes
 * changed, and the copy of it in g_state must start equal to that constant.
 */
#include "config/command_templates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_entries.h"
#include "interface/driver_state.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

// The default templates as published: bytes 0..length-1 of each record.
const char* const kDefaultRows[] = {
    "09 C6 00 00 00 4F 09 38 01",                       // 0
    "09 C6 00 00 00 4F 0A 04 04",                       // 1
    "09 C6 00 00 00 4F 0B 44 81",                       // 2
    "09 C6 00 00 00 4F 68 00 80",                       // 3
    "09 C6 00 00 00 4F 1A 00 01",                       // 4
    "09 C6 00 00 00 4F 18 01 47",                       // 5
    "09 C6 00 00 00 4F 04 52 40",                       // 6
    "10 C6 00 00 FF 4F F2 00 00 00 00 00 00 00 00 00",  // 7
    "09 C6 00 00 00 4F 19 40 00",                       // 8
    "09 C6 00 00 FF 4F 71 00 07",                       // 9
    "09 C6 00 00 FF 4F 0D 04 29",                       // 10
    "09 C6 00 00 FF 4F 03 22 48",                       // 11
    "07 C6 04 00 FF 88 63",                             // 12
    "07 C6 04 00 FF 80 01",                             // 13
    "07 C6 04 00 FF 8A 09",                             // 14
    "07 C6 04 00 FF 4E 02",                             // 15
    "07 C6 04 00 FF 43 00",                             // 16
    "07 C6 04 00 FF 01 01",                             // 17
    "07 C6 04 00 FF 02 01",                             // 18
    "07 C6 04 00 FF 04 01",                             // 19
    "07 C6 04 00 FF 03 01",                             // 20
    "07 C6 04 00 FF 10 02",                             // 21
    "07 C6 04 00 FF 50 07",                             // 22
    "07 C6 04 00 FF 28 01",                             // 23
    "07 C6 04 00 FF 29 01",                             // 24
    "07 C6 04 00 FF 22 02",                             // 25
    "07 C6 04 00 FF 23 01",                             // 26
    "07 C6 04 00 FF 4D 00",                             // 27
    "07 C6 04 00 FF 08 01",                             // 28
    "07 C6 04 00 FF 0E 01",                             // 29
    "07 C6 04 00 FF 00 01",                             // 30
    "09 C6 04 00 FF 12 02 13 30",                       // 31
    "07 C6 04 00 FF 30 00",                             // 32
    "07 C6 04 00 FF 2B 01",                             // 33
    "07 C6 04 00 FF 11 00",                             // 34
    "07 C6 04 00 FF 09 01",                             // 35
    "09 C6 04 00 FF 1A 03 1B 3C",                       // 36
    "07 C6 04 00 FF 06 01",                             // 37
    "09 C6 04 00 FF 16 04 17 3C",                       // 38
    "07 C6 04 00 FF 31 01",                             // 39
    "07 C6 04 00 FF 2C 01",                             // 40
    "07 C6 04 00 FF 05 01",                             // 41
    "09 C6 04 00 FF 14 02 15 32",                       // 42
    "07 C6 04 00 FF 07 01",                             // 43
    "09 C6 04 00 FF 18 02 19 32",                       // 44
    "07 C6 04 00 FF 37 00",                             // 45
    "07 C6 04 00 FF 0B 01",                             // 46
    "09 C6 04 00 FF 1E 02 1F 32",                       // 47
    "07 C6 04 00 FF 32 00",                             // 48
    "07 C6 04 00 FF 2E 01",                             // 49
    "07 C6 04 00 FF 33 01",                             // 50
    "08 C6 04 00 FF F0 52 01",                          // 51
    "08 C6 04 00 FF F0 53 01",                          // 52
    "08 C6 04 00 FF F0 54 01",                          // 53
    "07 C6 04 00 FF EE 01",                             // 54
    "07 C6 04 00 FF 38 00",                             // 55
    "07 C6 04 00 FF 89 02",                             // 56
};
// Derived from the rows, so a row added or dropped fails the check against 57 before any record is
// compared.
constexpr uint32_t kRowCount = sizeof(kDefaultRows) / sizeof(kDefaultRows[0]);

// Reads one byte per round: %2x skips leading blanks and takes at most two digits, and %n stores
// how many characters were consumed, blanks included, without adding to the return value. For "09
// C6" the first round advances by 2 and the second by 3. At the end of the text, or at something
// that is not hex, sscanf no longer returns 1 and the bytes so far are the result.
std::vector<uint8_t> ParseHex(const char* text) {
  std::vector<uint8_t> bytes;
  unsigned value = 0;
  int used = 0;
  while (std::sscanf(text, "%2x%n", &value, &used) == 1) {
    bytes.push_back(static_cast<uint8_t>(value));
    text += used;
  }
  return bytes;
}

TEST(CommandTemplatesTest, DefaultRecordsAreThePublishedPacketsZeroFilled) {
  ASSERT_EQ(kRowCount, 57u);
  for (uint32_t r = 0; r < kRowCount; ++r) {
    std::vector<uint8_t> expected = ParseHex(kDefaultRows[r]);
    // The rows stop at the packet's length; padding to kCommandBytes lets the comparison also
    // catch a stray byte behind the packet.
    expected.resize(kCommandBytes, 0);
    EXPECT_EQ(Hex(DefaultCommandTemplates.Record[r], kCommandBytes),
              Hex(expected.data(), kCommandBytes))
        << "record " << r;
  }
  const uint8_t zero[kCommandBytes] = {};
  EXPECT_EQ(std::memcmp(DefaultCommandTemplates.Record[57], zero, kCommandBytes), 0)
      << "the end record is all zero";
}

// Cross-checks the published rows themselves: the length byte counts the
// bytes, and each kind has its length and shape.
TEST(CommandTemplatesTest, EachRecordHasTheShapeOfItsKind) {
  for (uint32_t r = 0; r < kRowCount; ++r) {
    const std::vector<uint8_t> row = ParseHex(kDefaultRows[r]);
    SCOPED_TRACE("record " + std::to_string(r));
    // Bytes 0 to 6 are read below for each kind, so a shorter row must end the test here.
    ASSERT_GE(row.size(), 7u);
    EXPECT_EQ(row[0], row.size());
    EXPECT_EQ(row[1], 0xC6);
    EXPECT_EQ(row[3], 0x00);
    if (row[5] == 0x4F) {
      EXPECT_TRUE(row[0] == 9 || row[0] == 16);
      EXPECT_EQ(row[2], 0x00);
      // Byte 4 does not follow from the kind alone: among the special commands, records 7, 9, 10
      // and 11 carry 0xFF and the others 0x00, so the index decides.
      EXPECT_EQ(row[4], (r <= 6 || r == 8) ? 0x00 : 0xFF);
    } else if (row[5] == 0xF0) {
      EXPECT_EQ(row[0], 8);
      EXPECT_EQ(row[2], 0x04);
      EXPECT_EQ(row[4], 0xFF);
    } else {
      // A packet of 9 bytes carries two numbers, the second one above the first, as in 12 02 13 30
      // of record 31. Byte 7 is looked at only when the length is 9, since a 7-byte row ends at
      // byte 6.
      EXPECT_TRUE(row[0] == 7 || (row[0] == 9 && row[7] == row[5] + 1));
      EXPECT_EQ(row[2], 0x04);
      EXPECT_EQ(row[4], 0xFF);
    }
  }
}

TEST(CommandTemplatesTest, AltTemplatesDifferOnlyInSpecial18AndParameter50) {
  const int special18 = FindRecord(DefaultCommandTemplates, Special(0x18));
  const int parameter50 = FindRecord(DefaultCommandTemplates, Parameter(0x50));
  // The loop below names records 5 and 22 by index, so the lookups must first confirm these
  // positions.
  ASSERT_EQ(special18, 5);
  ASSERT_EQ(parameter50, 22);
  for (uint32_t r = 0; r < kTemplateRecords; ++r) {
    for (uint32_t b = 0; b < kCommandBytes; ++b) {
      uint8_t expected = DefaultCommandTemplates.Record[r][b];
      if (r == 5 && b == 8) expected = 0x67;
      if (r == 22 && b == 6) expected = 0x04;
      EXPECT_EQ(InitialAltCommandTemplates.Record[r][b], expected)
          << "record " << r << " byte " << b;
    }
  }
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the check that needs SimTest has a
// suite of its own.
class LoadedTemplatesTest : public SimTest {};

// The live copy can be written at run time, so this holds only when the test begins with a fresh
// state block.
TEST_F(LoadedTemplatesTest, TheLiveAltTemplatesStartAsTheBuiltInOnes) {
  EXPECT_EQ(std::memcmp(&g_state.AltCommandTemplates, &InitialAltCommandTemplates,
                        sizeof(CommandTemplateTable)),
            0);
}

}  // namespace
}  // namespace vyn::test

/*
 * Checks how hex text turns into length-prefixed commands and how registry values replace the
 * driver's defaults. The parser is tested by itself; the other tests fill a simulated registry,
 * preset g_state where the old content matters, call ReadRegistryOptions and then look at g_state
 * and the debugger output.
 */
#include "interface/registry_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface/driver_state.h"
#include "support/bytes.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

// The length byte counts itself: 7 means six command bytes after it, and 0 gives an empty result.
Bytes Slot(const uint8_t* slot) { return Bytes(slot, slot + slot[0]); }

Bytes Parsed(const std::u16string& text) {
  // Starts with a non-zero length, so text too short for a command passes only if the parser
  // writes the 0.
  uint8_t slot[kCommandBytes] = {0xEE};
  ParseHexCommand(slot, text.c_str());
  return Slot(slot);
}

TEST(ParseHexCommand, TwoDigitsPerByteAfterTheLengthByte) {
  struct Case {
    std::u16string text;
    Bytes slot;
  };
  // An odd last digit is dropped: 11 digits make five bytes and length 6, and 31 make fifteen
  // bytes and length 16. A character that is no hex digit counts as 0, so G1 gives 0x01.
  for (const Case& c :
       {Case{u"C60400FF9C11", {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11}},
        Case{u"c60400ff9c11", {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11}},
        Case{u"C60400FF9C1", {0x06, 0xC6, 0x04, 0x00, 0xFF, 0x9C}}, Case{u"G1", {0x02, 0x01}},
        Case{u"\u0131\u0132", {0x02, 0x12}},  // only the low 8 bits count
        Case{u"zz", {0x02, 0x00}}, Case{std::u16string(31, u'F'), Bytes(16, 0xFF)}, Case{u"A", {}},
        Case{u"", {}}}) {
    Bytes expected = c.slot;
    // Needed for the case of sixteen 0xFF, whose first byte has to become the length 0x10.
    if (!expected.empty()) expected[0] = static_cast<uint8_t>(expected.size());
    EXPECT_EQ(Parsed(c.text), expected);
  }
}

class RegistryOptionsTest : public SimTest {
 protected:
  sim::SimRegistry& registry() { return terminal().registry(); }
};

TEST_F(RegistryOptionsTest, NoKeysLeaveEverythingAsItWas) {
  const DriverState before = g_state;
  ReadRegistryOptions();
  EXPECT_EQ(std::memcmp(&before, &g_state, sizeof before), 0);
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(RegistryOptionsTest, ValuesFoundReplaceTheirDefaults) {
  registry().SetDword(kLaserKey, "PortLog", 2);
  // A stored 0 is a value found and must be taken over, unlike a missing one.
  registry().SetDword(kDecodeOptionsKey, "Codabar", 0);
  registry().SetDword(kDecodeOptionsKey, "wpc", 6);  // names ignore case
  registry().SetDword(kDecodeOptionsKey, "WpcAddonMode", 1);
  g_state.dwDoCode93 = 1;
  ReadRegistryOptions();
  EXPECT_EQ(g_state.dwPortLog, 2u);
  EXPECT_EQ(g_state.dwDoCodabar, 0u);
  EXPECT_EQ(g_state.dwDoWpc, 6u);
  EXPECT_EQ(g_state.dwDoWpcAddonMode, 1u);
  EXPECT_EQ(g_state.dwDoCode93, 1u) << "absent: the default stays";
}

TEST_F(RegistryOptionsTest, SupplementalCheckSetsTheAlternativeTemplate) {
  registry().SetDword(kDecodeOptionsKey, "SupplementalCheck", 0x0109);
  ReadRegistryOptions();
  const uint8_t* record = g_state.AltCommandTemplates.Record[22];
  EXPECT_EQ(record[5], 0x50);
  EXPECT_EQ(record[6], 0x09) << "the low byte";
  EXPECT_EQ(debug_lines(), std::vector<std::string>{"Excep@K,1,[VYN] SupplementalCheck=9\r\n"});
}

TEST_F(RegistryOptionsTest, WithoutSupplementalCheckTheTemplateKeepsFour) {
  // The key exists but holds no values, which differs from the test without any keys.
  registry().CreateKey(kDecodeOptionsKey);
  ReadRegistryOptions();
  EXPECT_EQ(g_state.AltCommandTemplates.Record[22][6], 0x04);
}

TEST_F(RegistryOptionsTest, CommandsAreReadUntilTheFirstMissingOne) {
  registry().SetString(kDecodeOptionsKey, "Command1", u"C60400FF9C11");
  // Command2 is left out, so the reading stops before this valid entry.
  registry().SetString(kDecodeOptionsKey, "Command3", u"C60400FF1001");
  ReadRegistryOptions();
  EXPECT_EQ(Slot(g_state.RegistryCommands[0]), (Bytes{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11}));
  EXPECT_EQ(g_state.RegistryCommands[2][0], 0) << "Command3 is never read";
}

TEST_F(RegistryOptionsTest, TooLongCommandIsNotReadAndEndsTheList) {
  // Recognisable old content, to tell a slot left alone from one that was cleared.
  g_state.RegistryCommands[0][0] = 2;
  g_state.RegistryCommands[0][1] = 0x77;
  registry().SetString(kDecodeOptionsKey, "Command1", std::u16string(40, u'1'));
  // Valid by itself: its slot staying empty shows that the command before it ended the list.
  registry().SetString(kDecodeOptionsKey, "Command2", u"C60400FF1001");
  ReadRegistryOptions();
  EXPECT_EQ(Slot(g_state.RegistryCommands[0]), (Bytes{0x02, 0x77})) << "the earlier content stays";
  EXPECT_EQ(g_state.RegistryCommands[1][0], 0);
}

TEST_F(RegistryOptionsTest, ShortCommandGivesAnEmptySlot) {
  // Unlike a command that is too long, one digit is read and parsed, so the old length must give
  // way to 0.
  g_state.RegistryCommands[0][0] = 2;
  registry().SetString(kDecodeOptionsKey, "Command1", u"C");
  ReadRegistryOptions();
  EXPECT_EQ(g_state.RegistryCommands[0][0], 0);
}

}  // namespace
}  // namespace vyn::test

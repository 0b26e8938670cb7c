/*
 * Checks DataEdit, which rewrites decoded data in place under a configuration record and updates
 * the length and the symbology code with it. Each test lists its cases as data for RunEditCases,
 * which builds a fresh buffer for each case, makes the one call and compares the return value, the
 * code, the data and the bytes around it. A rejected edit ends with length 0, while its code is
 * either 0 or the one it came with, and the tables pin down which.
 */
#include "decode/data_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decode/edit_cases.h"

namespace vyn::test {
namespace {

// Kept apart from the digits around it: inside one literal the escape would swallow the hex digits
// that follow, so "\x1D34" is a single escape and not GS with two digits.
const std::string GS = "\x1D";
const std::string kDigits = "0112345678901231";

constexpr size_t kGuardBytes = 8;
// A letter the Codabar edit would fold, so that a stray fold shows too.
constexpr uint8_t kGuard = 'a';

// On failure `data_out` is empty because the length goes to 0, whatever the bytes still hold;
// `untouched` is for cases where those bytes must not have changed either.
struct EditCase {
  const char* what;
  Config config;
  uint32_t symbology;
  std::string data;
  bool ok;
  uint32_t symbology_out;
  std::string data_out;
  bool untouched = false;  // the whole buffer is left as it was
};

// Runs each case on the data placed between guard bytes, with the room the
// caller provides, and checks that nothing outside data and room changes.
void RunEditCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The room also starts out as guard bytes, but the two guard loops skip it, since an edit that
    // lengthens the data may write there. For "ABC1" the data starts at index 8 and the rear guard
    // at 12 + kRoomBytes.
    std::vector<uint8_t> buffer(kGuardBytes + c.data.size() + kRoomBytes + kGuardBytes, kGuard);
    std::copy(c.data.begin(), c.data.end(), buffer.begin() + kGuardBytes);
    const std::vector<uint8_t> before = buffer;
    uint8_t* data = buffer.data() + kGuardBytes;
    uint32_t symbology = c.symbology;
    uint16_t length = static_cast<uint16_t>(c.data.size());

    EXPECT_EQ(DataEdit(&c.config.record(), &symbology, data, &length), c.ok);

    EXPECT_EQ(symbology, c.symbology_out);
    EXPECT_EQ(std::string(data, data + length), c.data_out);
    for (size_t i = 0; i < kGuardBytes; ++i) EXPECT_EQ(buffer[i], kGuard) << "before the data";
    for (size_t i = kGuardBytes + c.data.size() + kRoomBytes; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], kGuard) << "beyond the room, byte " << i;
    }
    if (c.untouched) {
      EXPECT_EQ(buffer, before);
    }
  }
}

// Nothing between the asterisks is no failure: "1" with its check dropped gives "**". Empty data
// fails when a check is to be dropped, as there is no character to take.
TEST(DataEdit, Code39DropsTheCheckCharacterAndAddsTheFrame) {
  RunEditCases({
      {"check dropped", Config().Transmit(0, 0), 8, "ABC1", true, 8, "*ABC*"},
      {"check kept", Config().Transmit(0, 1), 8, "ABC1", true, 8, "*ABC1*"},
      {"only a check character", Config().Transmit(0, 0), 8, "1", true, 8, "**"},
      {"empty, nothing to drop", Config().Transmit(0, 1), 8, "", true, 8, "**"},
      {"empty, check to drop", Config().Transmit(0, 0), 8, "", false, 0, "", true},
  });
}

// The check character is the one before the stop, so "a123Xb" loses X and keeps b. That takes
// verify 1 together with transmit 0; verify 2 leaves it in. In "ab" the a stands in the check's
// place, which leaves "B".
TEST(DataEdit, CodabarRemovesTheCheckCharacterAndFoldsStartAndStop) {
  RunEditCases({
      {"check removed", Config().Verify(1, 1).Transmit(1, 0), 9, "a123Xb", true, 9, "A123B"},
      {"not verified", Config().Verify(1, 0).Transmit(1, 0), 9, "a123Xb", true, 9, "A123XB"},
      {"transmitted", Config().Verify(1, 1).Transmit(1, 1), 9, "a123Xb", true, 9, "A123XB"},
      {"verify 2 removes nothing", Config().Verify(1, 2).Transmit(1, 0), 9, "c12Xd", true, 9,
       "C12XD"},
      {"only a..d fold", Config(), 9, "e12a", true, 9, "e12A"},
      {"upper case stays", Config(), 9, "B12C", true, 9, "B12C"},
      {"check and stop only", Config().Verify(1, 1).Transmit(1, 0), 9, "ab", true, 9, "B"},
      {"no check character", Config().Verify(1, 1).Transmit(1, 0), 9, "a", false, 0, "", true},
      {"empty", Config(), 9, "", false, 9, "", true},
  });
}

TEST(DataEdit, Slot6AndSlot11CodesNeedTheirSlotAndWindow) {
  struct Family {
    uint32_t symbology;
    int slot;
  };
  for (const Family f : {Family{10, 6}, Family{16, 11}}) {
    SCOPED_TRACE(f.symbology);
    const uint32_t s = f.symbology;
    // The window measures the length as received, before the check is dropped: "1234" passes 4 to
    // 10 and leaves three characters. A lone check character passes its window of 1 to 10 but
    // leaves nothing, a failure that keeps the code, where a window failure sets it to 0.
    const Config on = Config().On(f.slot).Window(f.slot, 4, 10);
    RunEditCases({
        {"slot off, the other one on",
         Config().Window(f.slot, 4, 10).Transmit(f.slot, 1).On(f.slot == 6 ? 11 : 6), s, "12345",
         false, 0, ""},
        {"slot off, window open", Config().Window(f.slot, 0, 255), s, "12345", false, 0, ""},
        {"check dropped", Config(on).Transmit(f.slot, 0), s, "12345", true, s, "1234"},
        {"check kept", Config(on).Transmit(f.slot, 1), s, "12345", true, s, "12345"},
        {"shortest", Config(on).Transmit(f.slot, 0), s, "1234", true, s, "123"},
        {"longest", Config(on).Transmit(f.slot, 1), s, "1234567890", true, s, "1234567890"},
        {"too short", Config(on).Transmit(f.slot, 1), s, "123", false, 0, ""},
        {"too long", Config(on).Transmit(f.slot, 1), s, "12345678901", false, 0, ""},
        {"only the check", Config().On(f.slot).Window(f.slot, 1, 10), s, "7", false, s, ""},
        {"empty, check to drop", Config().On(f.slot).Window(f.slot, 0, 10), s, "", false, 0, "",
         true},
    });
  }
}

// Slot 10's verify value also sets how many characters go: 1 drops one and 3 drops two, so "ABC12"
// becomes "ABC1" or "ABC". Data of just the two checks is cut to nothing and keeps code 14;
// shorter data is rejected uncut with code 0.
TEST(DataEdit, CheckCharactersOfSlots7And10) {
  RunEditCases({
      {"slot 7 dropped", Config().Transmit(7, 0), 11, "ABC1", true, 11, "ABC"},
      {"slot 7 kept", Config().Transmit(7, 1), 11, "ABC1", true, 11, "ABC1"},
      {"slot 7 needs no slot or window", Config().Transmit(7, 1), 11, std::string(200, '5'), true,
       11, std::string(200, '5')},
      {"slot 7 empty", Config().Transmit(7, 0), 11, "", false, 0, "", true},
      {"slot 10 two checks", Config().Verify(10, 3).Transmit(10, 0), 14, "ABC12", true, 14, "ABC"},
      {"slot 10 one check", Config().Verify(10, 1).Transmit(10, 0), 14, "ABC12", true, 14, "ABC1"},
      {"slot 10 kept", Config().Verify(10, 3).Transmit(10, 1), 14, "ABC12", true, 14, "ABC12"},
      {"slot 10 two checks only", Config().Verify(10, 3).Transmit(10, 0), 14, "12", false, 14, ""},
      {"slot 10 short of two", Config().Verify(10, 3).Transmit(10, 0), 14, "1", false, 0, "", true},
      {"slot 10 empty", Config().Verify(10, 1).Transmit(10, 0), 14, "", false, 0, "", true},
  });
}

// Either of two slots can ask for the removal from code 17, but only by the value 1. The prefix is
// two characters, so "01" leaves nothing and a single character is rejected uncut.
TEST(DataEdit, PrefixRemovalOfCodes17And18) {
  RunEditCases({
      {"slot 12 option", Config().Option(12, 1), 17, kDigits, true, 17, "12345678901231"},
      {"slot 15 option", Config().Option(15, 1), 17, kDigits, true, 17, "12345678901231"},
      {"option 2", Config().Option(12, 2).Option(15, 2), 17, kDigits, true, 17, kDigits},
      {"slot 13 does not govern 17", Config().Option(13, 1), 17, kDigits, true, 17, kDigits},
      {"code 17 prefix only", Config().Option(12, 1), 17, "01", false, 17, ""},
      {"code 17 short", Config().Option(12, 1), 17, "0", false, 0, "", true},
      {"slot 13 option", Config().Option(13, 1), 18, kDigits, true, 18, "12345678901231"},
      {"slot 12 does not govern 18", Config().Option(12, 1).Option(15, 1), 18, kDigits, true, 18,
       kDigits},
      {"code 18 short", Config().Option(13, 1), 18, "X", false, 0, "", true},
  });
}

// With both slots on, the lower minimum and the higher maximum form one window: 30 to 40 and 5 to
// 8 give 5 to 40, so length 20 passes though neither slot alone allows it. With both off the data
// is not refused outright, as it is for slots 6 and 11, but measured by slot 16's window.
TEST(DataEdit, Code19LengthWindowOfSlots14And16) {
  const Config both = Config().On(14).On(16).Window(14, 10, 20).Window(16, 1, 74);
  const Config only14 = Config().On(14).Window(14, 10, 20).Window(16, 1, 74);
  const Config only16 = Config().On(16).Window(14, 10, 20).Window(16, 1, 74);
  const Config neither = Config().Window(14, 10, 20).Window(16, 1, 74);
  const Config disjoint = Config().On(14).On(16).Window(14, 30, 40).Window(16, 5, 8);
  struct Case {
    const char* what;
    Config config;
    size_t length;
    bool ok;
  };
  for (const Case& c : {
           Case{"both: merged low", both, 1, true},
           Case{"both: merged high", both, 74, true},
           Case{"both: above", both, 75, false},
           Case{"both: empty", both, 0, false},
           Case{"slot 14 alone: below", only14, 9, false},
           Case{"slot 14 alone: low", only14, 10, true},
           Case{"slot 14 alone: above", only14, 21, false},
           Case{"slot 16 alone", only16, 1, true},
           Case{"slot 16 alone: above", only16, 75, false},
           Case{"neither: slot 16's window", neither, 74, true},
           Case{"neither: above", neither, 75, false},
           Case{"disjoint windows span the gap", disjoint, 20, true},
       }) {
    const std::string data(c.length, '9');
    RunEditCases({{c.what, c.config, 19, data, c.ok, c.ok ? 19u : 0u, c.ok ? data : ""}});
  }
}

// Positions are those in the received data. In GS, 1, 2, GS, 3 the second GS is at index 3 and
// stays, although removing the first one moves it to index 2, right behind two digits.
TEST(DataEdit, Code128FamilyRemovesGsByPosition) {
  // Slot 9's window applies even though the slot is not switched on, so it has to be opened here
  // or the data would be rejected for its length.
  const Config open = Config().Window(9, 0, 255);
  RunEditCases({
      {"13: GS after two digits", open, 13, "12" + GS + "34", true, 13, "1234"},
      {"13: GS after letters", open, 13, "AB" + GS + "34", true, 13, "AB" + GS + "34"},
      {"13: GS after one digit", open, 13, "1A" + GS + "34", true, 13, "1A" + GS + "34"},
      {"13: GS at 0 and 1", open, 13, GS + GS + "12", true, 13, "12"},
      {"13: GS at 5 kept", open, 13, "12345" + GS + "6", true, 13, "12345" + GS + "6"},
      {"13: GS at 3 kept", open, 13, "123" + GS + "4", true, 13, "123" + GS + "4"},
      // At index 2 the test reads the buffer as it stands, after earlier removals.
      {"13: GS at 0, digits, GS at 3", open, 13, GS + "12" + GS + "3", true, 13, "12" + GS + "3"},
      {"23: like 13", open, 23, "12" + GS + "34", true, 13, "1234"},
      {"15: leading GS only", open, 15, GS + "1" + GS + "2", true, 13, "1" + GS + "2"},
      {"15: GS at 1 kept", open, 15, "1" + GS + "2", true, 13, "1" + GS + "2"},
      {"13: only GS", open, 13, GS + GS, false, 13, ""},
  });
}

TEST(DataEdit, Code128FamilyWindowAfterGsRemoval) {
  RunEditCases({
      {"inside after removal", Config().Window(9, 5, 5), 13, GS + "12345", true, 13, "12345"},
      {"GS not counted", Config().Window(9, 6, 10), 13, GS + "12345", false, 0, ""},
      {"above", Config().Window(9, 1, 4), 13, "12345", false, 0, ""},
      {"all-zero record", Config(), 13, "12345", false, 0, ""},
      {"23 out of window", Config().Window(9, 1, 4).Option(9, 0x40), 23, "12345", false, 0, ""},
      // The prefix is added after the test.
      {"15: prefix beyond the window", Config().Window(9, 1, 5).Option(9, 0x04), 15, GS + "12345",
       true, 13, "]C112345"},
  });
}

TEST(DataEdit, Code15PrefixAndCode23ByOption) {
  struct Case {
    uint8_t option;
    std::string prefix_15;  // what code-15 data gets in front
    uint32_t code_23;       // what code 23 becomes
  };
  // The GS prefix needs the option to be 0x08 or 0x0A as a whole, while "]C1" needs just bit 2 and
  // code 23 survives on bit 6, whatever else is set.
  for (const Case& c : {
           Case{0x00, "", 13},
           Case{0x02, "", 13},
           Case{0x04, "]C1", 13},
           Case{0x06, "]C1", 13},
           Case{0x08, GS, 13},
           Case{0x0A, GS, 13},
           Case{0x0C, "]C1", 13},  // not an exact GS value: bit 2 decides
           Case{0x0E, "]C1", 13},
           Case{0x40, "", 23},
           Case{0x44, "]C1", 23},
           Case{0x48, "", 23},  // 0x48 is no GS value
           Case{0x80, "", 13},
           Case{0xC0, "", 23},
       }) {
    SCOPED_TRACE(int{c.option});
    const Config config = Config().Window(9, 1, 100).Option(9, c.option);
    // The received GS is removed before the prefix goes on, so under 0x08 the output equals the
    // input by way of a removal and an insertion.
    RunEditCases({
        {"15", config, 15, GS + kDigits, true, 13, c.prefix_15 + kDigits},
        {"23", config, 23, kDigits, true, c.code_23, kDigits},
        {"13 has no prefix", config, 13, kDigits, true, 13, kDigits},
    });
  }
}

TEST(DataEdit, OtherCodesPassUnchanged) {
  // Windows and options of every slot set, to show that none of them applies.
  Config all;
  // Four characters lie outside 50 to 60, so a window applied by mistake would reject them, and a
  // check or prefix removal would shorten them.
  for (int slot = 0; slot < LscSlotCount; ++slot) {
    all.On(slot).Window(slot, 50, 60).Option(slot, 1).Verify(slot, 1).Transmit(slot, 0);
  }
  for (uint32_t symbology : {0u, 1u, 2u, 3u, 5u, 7u, 12u, 20u, 21u, 22u, 0x2003u, 0x4007u}) {
    SCOPED_TRACE(symbology);
    RunEditCases({
        {"data", all, symbology, "a12b", true, symbology, "a12b"},
        {"empty", all, symbology, "", false, symbology, "", true},
    });
  }
}

}  // namespace
}  // namespace vyn::test

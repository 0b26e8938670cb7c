/*
 * Feeds fixed strings to the check-character routines and compares each answer with the expected
 * one. The sums are exercised directly first, then modulo 7 and modulo 10 again through
 * CheckByType, which picks both the sum and the part of the data it covers. Further tests walk the
 * Codabar value table over all 256 byte values and probe the digit test at its borders. The tests
 * share no state, so they can run in any order.
 */
#include "decode/check_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn::test {
namespace {

// Points into the string's own storage, so the string must outlive the call. An empty string gives
// a non-null pointer here, so null needs its own test.
const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}
uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

struct CheckCase {
  std::string data;
  bool passes;
};

// The check digit weighs one, the digit before it three, and so on; the total must be a multiple
// of ten. 17 gives 7 + 3 = 10, while 12 gives 2 + 3 = 5. Empty data sums to 0 but must still fail.
TEST(CheckCharacters, Mod10WeighsThreeAndOneFromTheRight) {
  for (const CheckCase& c : {
           CheckCase{"036000291452", true},
           CheckCase{"4006381333931", true},  // odd length: weights counted from the right
           CheckCase{"00", true},
           CheckCase{"17", true},
           CheckCase{"12", false},
           CheckCase{"036000291453", false},
           CheckCase{"4006381333932", false},
           CheckCase{"5", false},
           CheckCase{"", false},
       }) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(CheckMod10(Bytes(c.data), Length(c.data)), c.passes);
  }
}

// The number in front must leave the check digit as its remainder modulo 7: 1234567 = 7 * 176366 +
// 5, so 12345675 passes and 12345674 fails.
TEST(CheckCharacters, Mod7TakesTheNumberInFrontOfTheCheckDigit) {
  for (const CheckCase& c : {
           CheckCase{"100000003", true},  // eight digits: one full group
           CheckCase{"12345675", true},
           CheckCase{"0", true},  // nothing in front: the number is 0
           CheckCase{"1", false},
           CheckCase{"12345674", false},
           // Longer than any machine word: groups of 3 + 8 + 8 and 1 + 8 + 8 digits.
           CheckCase{"12345678901234567895", true},
           CheckCase{"12345678901234567896", false},
           CheckCase{"987654321098765434", true},
           CheckCase{"987654321098765430", false},
       }) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(CheckMod7(Bytes(c.data), Length(c.data)), c.passes);
  }
}

TEST(CheckCharacters, Mod7FailsOnEmptyDataWithoutReadingIt) {
  EXPECT_FALSE(CheckMod7(nullptr, 0));
  EXPECT_FALSE(CheckByType(1, nullptr, 0));
}

// Type 1 is modulo 7 over all the data, type 4 modulo 10. In the first type 2 row n is 16, so
// indexes 2 to 4 go and 126123456789 leaves 1. Type 3 on the same digits uses 6123456789, which
// leaves 2, so the two types expect different check digits.
TEST(CheckCharacters, ByTypeSelectsThePartChecked) {
  struct Case {
    uint8_t type;
    std::string data;
    bool passes;
  };
  for (const Case& c : {
           Case{1, "12345675", true},
           Case{1, "12345674", false},
           // Type 2: the three characters at n-14..n-12 are left out.
           Case{2, "1234561234567891", true},
           Case{2, "1234561234567892", false},
           Case{2, "987654321098765", true},
           Case{2, "987654321098764", false},
           Case{2, "12345678901234560", true},
           Case{2, "12345612345678", false},      // 14 characters
           Case{2, "123456123456789100", false},  // 18 characters
           // Type 3: the last 11 characters alone.
           Case{3, "1234561234567892", true},
           Case{3, "1234561234567891", false},
           Case{3, "987654321098764", true},
           Case{3, "12345678901234565", true},
           Case{3, "12345612345672", false},      // 14 characters
           Case{3, "123456123456789200", false},  // 18 characters
           Case{4, "036000291452", true},
           Case{4, "12", false},
           Case{0, "12345675", false},
           Case{5, "12345675", false},
           Case{255, "036000291452", false},
       }) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.data);
    EXPECT_EQ(CheckByType(c.type, Bytes(c.data), Length(c.data)), c.passes);
  }
}

// The check character stands just before the stop character, and the sum takes in both start and
// stop. Letter case does not change a value.
TEST(CheckCharacters, CodabarSumsEverythingButTheCheckCharacter) {
  for (const CheckCase& c : {
           CheckCase{"a1.b", true},  // 16 + 1 + 17 = 34; 16 - 2 = 14 is "."
           CheckCase{"A1.B", true},
           CheckCase{"a1.B", true},
           CheckCase{"a1-b", false},
           CheckCase{"a+0b", true},   // sum 48: check value 0
           CheckCase{"a+Ab", true},   // sum 48: check value 16 also passes
           CheckCase{"a+Bb", false},  // check value 17 never passes
           CheckCase{"a10b", false},  // value 0 but the sum is not a multiple of 16
           CheckCase{"a", false},
           CheckCase{"", false},
       }) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(CheckCodabar(Bytes(c.data), Length(c.data)), c.passes);
  }
}

// Bytes outside the three strings, including those from 128 up, expect 0. That is also the value
// of the digit 0, so a lookup alone cannot tell the two apart.
TEST(CheckCharacters, CodabarValueTableCoversEveryByte) {
  const std::string valued = "0123456789-$:/.+";
  const std::string upper = "ABCD";
  const std::string lower = "abcd";
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char character = static_cast<char>(byte);
    int expected = 0;
    if (const auto at = valued.find(character); byte != 0 && at != std::string::npos) {
      expected = static_cast<int>(at);
    } else if (const auto up = upper.find(character); byte != 0 && up != std::string::npos) {
      expected = 16 + static_cast<int>(up);
    } else if (const auto low = lower.find(character); byte != 0 && low != std::string::npos) {
      expected = 16 + static_cast<int>(low);
    }
    EXPECT_EQ(CodabarValueTable[static_cast<size_t>(byte)], expected);
  }
}

// The slash and the colon are the ASCII neighbours of 0 and 9 and catch a range that is one too
// wide.
TEST(CheckCharacters, IsDigitAcceptsOnlyTheTenDigits) {
  struct Case {
    uint8_t character;
    bool digit;
  };
  // The high bytes share their low seven bits with digits.
  for (const Case& c : {Case{'0', true}, Case{'5', true}, Case{'9', true}, Case{'/', false},
                        Case{':', false}, Case{0x00, false}, Case{'a', false}, Case{0xB0, false},
                        Case{0xB9, false}, Case{0xFF, false}}) {
    EXPECT_EQ(IsDigit(c.character), c.digit) << int{c.character};
  }
}

}  // namespace
}  // namespace vyn::test

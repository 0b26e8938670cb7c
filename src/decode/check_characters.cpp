/*
 * Verifies check characters by recomputing them from the other characters and comparing digit or
 * table values. CheckByType selects the modulus 7 or modulus 10 routine and, for types 2 and 3,
 * first cuts out the part of the data that counts. CheckCodabar works on its own through a value
 * table built at compile time. No state is kept between calls, and data too short for a check
 * fails it.
 */
#include "decode/check_characters.h"

#include <array>

namespace vyn {
namespace {

struct CodabarValue {
  uint8_t character;
  uint8_t value;
};

constexpr CodabarValue kCodabarValues[] = {
    {'0', 0},  {'1', 1},  {'2', 2},  {'3', 3},  {'4', 4},  {'5', 5},  {'6', 6},  {'7', 7},
    {'8', 8},  {'9', 9},  {'-', 10}, {'$', 11}, {':', 12}, {'/', 13}, {'.', 14}, {'+', 15},
    {'A', 16}, {'a', 16}, {'B', 17}, {'b', 17}, {'C', 18}, {'c', 18}, {'D', 19}, {'d', 19},
};

// With 256 entries, any uint8_t can index the table without a range test.
constexpr std::array<uint8_t, 256> MakeCodabarValueTable() {
  std::array<uint8_t, 256> table{};  // every other byte is worth 0
  for (const CodabarValue& entry : kCodabarValues) table[entry.character] = entry.value;
  return table;
}

constexpr uint32_t kMod7GroupDigits = 8;
constexpr uint32_t kMod7GroupBase = 100000000;  // 10^8: one group of digits

// Types 2 and 3 take 15 to 17 characters; both use the last 11 of them, and
// type 2 also the characters in front of the three it leaves out.
constexpr uint32_t kTypedMinLength = 15;
constexpr uint32_t kTypedMaxLength = 17;
constexpr uint32_t kTypedTailLength = 11;
constexpr uint32_t kType2SkippedLength = 3;
// Longest input less the skipped characters: 17 - 3 = 14 bytes, which bounds the work buffer of
// type 2.
constexpr uint32_t kType2MaxWorkLength = kTypedMaxLength - kType2SkippedLength;

constexpr uint32_t kCodabarModulus = 16;

uint32_t DigitValue(uint8_t character) { return character & 0x0Fu; }

}  // namespace

constexpr std::array<uint8_t, 256> CodabarValueTable = MakeCodabarValueTable();

bool IsDigit(uint8_t character) { return character >= '0' && character <= '9'; }

bool CheckMod10(const uint8_t* data, uint32_t length) {
  if (length < 2) return false;
  const uint32_t check = DigitValue(data[length - 1]);
  uint32_t sum = 0;
  // i counts leftward from the check digit, so its neighbour gets weight 3 whatever the length.
  // For "123" the sum is 3 * 2 + 1 = 7 and the check digit must be 3.
  for (uint32_t i = 1; i < length; ++i) {
    const uint32_t weight = (i % 2 == 1) ? 3 : 1;
    sum += weight * DigitValue(data[length - 1 - i]);
  }
  // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
  return check == (10 - sum % 10) % 10;
}

bool CheckMod7(const uint8_t* data, uint32_t length) {
  if (length == 0) return false;
  const uint32_t digits = length - 1;
  // The number is too long for a machine word: take it in groups of eight
  // digits, most significant first; the first group holds the odd digits.
  const uint32_t odd_digits = digits % kMod7GroupDigits;
  // Ten digits split into 2 and 8, sixteen into 8 and 8. Since only the first group may be short,
  // the later ones end exactly at the check digit and scaling by 10^8 is right for them.
  uint32_t group_digits = odd_digits == 0 ? kMod7GroupDigits : odd_digits;
  uint32_t remainder = 0;
  uint32_t pos = 0;
  while (pos < digits) {
    uint32_t group = 0;
    for (uint32_t i = pos; i < pos + group_digits; ++i) group = group * 10 + DigitValue(data[i]);
    // Fits in 32 bits: the remainder is at most 6, and even digit values of 15 keep the total
    // below 800 million.
    remainder = (remainder * kMod7GroupBase + group) % 7;
    pos += group_digits;
    group_digits = kMod7GroupDigits;
  }
  return DigitValue(data[digits]) == remainder;
}

bool CheckByType(uint8_t type, const uint8_t* data, uint32_t length) {
  const bool typed_length = length >= kTypedMinLength && length <= kTypedMaxLength;
  switch (type) {
    case 1:
      return CheckMod7(data, length);
    case 2: {
      if (!typed_length) return false;
      uint8_t work[kType2MaxWorkLength];
      // Length 16 gives a head of 2: characters 0 and 1 are kept, 2 to 4 are skipped and 5 to 15
      // follow, 13 in all. The length test above keeps this subtraction from wrapping.
      const uint32_t head = length - kTypedTailLength - kType2SkippedLength;
      for (uint32_t i = 0; i < head; ++i) work[i] = data[i];
      for (uint32_t i = 0; i < kTypedTailLength; ++i) {
        work[head + i] = data[length - kTypedTailLength + i];
      }
      return CheckMod7(work, head + kTypedTailLength);
    }
    case 3:
      return typed_length && CheckMod7(data + length - kTypedTailLength, kTypedTailLength);
    case 4:
      return CheckMod10(data, length);
    default:
      return false;
  }
}

bool CheckCodabar(const uint8_t* data, uint32_t length) {
  if (length < 2) return false;
  const uint32_t check_index = length - 2;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (i != check_index) sum += CodabarValueTable[data[i]];
  }
  const uint32_t value = CodabarValueTable[data[check_index]];
  const uint32_t rest = sum % kCodabarModulus;
  // 16 - rest runs from 1 to 16 and can't be 0, so a check value of 0 needs its own case. In
  // "A12/A" the others sum to 16 + 1 + 2 + 16 = 35, the rest is 3, and "/" is worth 13 = 16 - 3.
  return value == 0 ? rest == 0 : value == kCodabarModulus - rest;
}

}  // namespace vyn

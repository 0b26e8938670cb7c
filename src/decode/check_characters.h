// Check-character verification of decoded data. Pure functions: they read
// `length` bytes of `data` and never change them. A character's digit value
// is its low four bits; no function tests that it is a decimal digit.
#pragma once

#include <array>
#include <cstdint>

namespace vyn {

// The Codabar check value of each character code: "0".."9" are 0..9,
// "-$:/.+" are 10..15, "A".."D" and "a".."d" are 16..19, every other byte 0.
extern const std::array<uint8_t, 256> CodabarValueTable;

// Modulus 10 with weights 3 and 1 from the right; the last character is the
// check digit. Fails below two characters.
bool CheckMod10(const uint8_t* data, uint32_t length);

// The last character equals, as a digit value, the number formed by the
// characters in front of it modulo 7. Empty data fails.
bool CheckMod7(const uint8_t* data, uint32_t length);

// Check type 1..4 of slot 11: 1 modulus 7 over everything, 2 and 3 modulus 7
// over parts of 15..17 characters, 4 modulus 10. Any other type fails.
bool CheckByType(uint8_t type, const uint8_t* data, uint32_t length);

// Codabar modulus 16: the second-to-last character checks the sum of all the
// others, start and stop characters included. Fails below two characters.
bool CheckCodabar(const uint8_t* data, uint32_t length);

// "0".."9" only.
bool IsDigit(uint8_t character);

}  // namespace vyn

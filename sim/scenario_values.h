// Reading the values of a scenario file: yes/no, numbers, durations, quoted
// text with escapes, bytes, occurrences, and the values particular to one
// key. Each returns false with a message in `error` for a value it cannot
// take.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario.h"
#include "sim/virtual_clock.h"

namespace vyn::sim::scenario {

constexpr uint32_t kLongestRevisionText = 251;
constexpr size_t kPacketHeaderBytes = 4;

// The blank-separated words of a value.
std::vector<std::string_view> Words(std::string_view text);

// Sets the message and returns false, for `return Fail(error, "...")`.
bool Fail(std::string* error, std::string message);

// yes | no (and true/false, on/off, 1/0)
bool ParseBool(std::string_view value, bool* out, std::string* error);

// A decimal or 0x-hexadecimal number no greater than `largest`.
bool ParseNumber(std::string_view value, uint64_t largest, uint64_t* out, std::string* error);

// A number of `unit_ns` units, as nanoseconds: at most `largest` units, or
// (0) as many as nanoseconds fit.
bool ParseDuration(std::string_view value, uint64_t unit_ns, uint64_t* out_ns, std::string* error,
                   uint64_t largest = 0);

// A number of milliseconds between two reports of the engine: at least 1.
bool ParseInterval(std::string_view value, uint64_t* out_ns, std::string* error);

// A bare word, or a double-quoted text with the escapes \\, \" and \xHH.
bool ParseText(std::string_view value, std::string* out, std::string* error);

// Hexadecimal bytes separated by blanks: "05 D1 00 00 01".
bool ParseBytes(std::string_view value, std::vector<uint8_t>* out, std::string* error);

// A packet without its checksum: its length byte must count it.
bool ParsePacket(std::string_view value, std::vector<uint8_t>* out, std::string* error);

// A barcode's data: text, at most what a decode packet carries.
bool ParseBarcodeData(std::string_view value, std::string* out, std::string* error);

bool ParseTail(std::string_view value, std::array<uint8_t, engine::kBarcodeTailBytes>* out,
               std::string* error);

bool ParseDecodeFault(std::string_view value, engine::DecodeFault* out, std::string* error);

// none | hexadecimal bytes: an answer of its own, or no answer at all.
bool ParseAnswer(std::string_view value, std::optional<std::vector<uint8_t>>* out,
                 std::string* error);

// never | always | only N
bool ParseOccurrence(std::string_view value, engine::Occurrence* out, std::string* error);

// never | after N packets | after revision request
bool ParseFallBack(std::string_view value, engine::FallBack* out, std::string* error);

// The first blank-separated word of `text`, taken off it.
std::string_view TakeWord(std::string_view* text);

// no-read | CODE [tail BYTE] [TEXT]
bool ParseScanTestRead(std::string_view value, engine::ScanTestRead* out, std::string* error);

// Exactly twelve numbers of 16 bits.
bool ParseCalibrationValues(std::string_view value,
                            std::array<uint16_t, engine::kCalibrationValueCount>* out,
                            std::string* error);

// Bytes written into the EEPROM from `offset` on; they must fit.
bool ParseEepromBytes(uint64_t offset, std::string_view value, EepromContents* contents,
                      std::string* error);

// A number that fits T (or `largest`, when given).
template <typename T>
bool ParseInteger(std::string_view value, T* out, std::string* error, uint64_t largest = 0) {
  uint64_t number = 0;
  if (!ParseNumber(value, largest != 0 ? largest : std::numeric_limits<T>::max(), &number, error)) {
    return false;
  }
  *out = static_cast<T>(number);
  return true;
}

}  // namespace vyn::sim::scenario

#include "sim/scenario_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/text.h"

namespace vyn::sim::scenario {

namespace {

// -1 marks a character that is no digit, since 0 is a valid result; 'b' gives 1 + 10 = 11.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The words are views into the caller's text and must not outlive it. Trimming before the empty
// test means that blanks in a row or at the ends yield no empty words, and blank text yields none
// at all.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = platform::TrimSpace(text);
    if (text.empty()) return words;
    // The cast below matters: isspace is undefined for negative values, which a byte above 127 can
    // be as a plain char.
    size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// The result is false in every case, so a parser can set the message and leave in one statement.
// `error` must not be null.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

bool ParseBool(std::string_view value, bool* out, std::string* error) {
  struct Spelling {
    const char* text;
    bool value;
  };
  static constexpr Spelling kSpellings[] = {{"yes", true},    {"no", false}, {"true", true},
                                            {"false", false}, {"on", true},  {"off", false},
                                            {"1", true},      {"0", false}};
  const std::string folded = platform::FoldCase(value);
  for (const Spelling& spelling : kSpellings) {
    if (folded == spelling.text) {
      *out = spelling.value;
      return true;
    }
  }
  return Fail(error, "expected yes or no, not '" + std::string(value) + "'");
}

// A decimal or 0x-hexadecimal number no greater than `largest`.
bool ParseNumber(std::string_view value, uint64_t largest, uint64_t* out, std::string* error) {
  int base = 10;
  std::string_view digits = value;
  // from_chars accepts no 0x, so `0x1F` is cut to `1F` and read in base 16 as 31. A lone `0x`
  // stays decimal and fails below, as reading stops at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t number = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
  // Reading must reach the end, or `12ab` would pass as 12. A number too large for 64 bits also
  // lands here and gets this message, not the one about the limit.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return Fail(error, "expected a number, not '" + std::string(value) + "'");
  }
  if (number > largest) {
    return Fail(error, "number " + std::string(value) + " is above " + std::to_string(largest));
  }
  *out = number;
  return true;
}

bool ParseDuration(std::string_view value, uint64_t unit_ns, uint64_t* out_ns, std::string* error,
                   uint64_t largest) {
  uint64_t count = 0;
  if (!ParseNumber(value, largest != 0 ? largest : UINT64_MAX / unit_ns, &count, error)) {
    return false;
  }
  *out_ns = count * unit_ns;
  return true;
}

bool ParseInterval(std::string_view value, uint64_t* out_ns, std::string* error) {
  uint64_t ns = 0;
  if (!ParseDuration(value, kNsPerMs, &ns, error)) return false;
  if (ns == 0) return Fail(error, "at least 1 ms: the engine reports once per interval");
  *out_ns = ns;
  return true;
}

// A bare word, or a double-quoted text with the escapes \\, \" and \xHH.
bool ParseText(std::string_view value, std::string* out, std::string* error) {
  // Text that does not open with a quote is taken whole, blanks and backslashes included, and an
  // empty value gives an empty string.
  if (value.empty() || value.front() != '"') {
    *out = std::string(value);
    return true;
  }
  if (value.size() < 2 || value.back() != '"') return Fail(error, "unterminated quoted text");
  const std::string_view body = value.substr(1, value.size() - 2);
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      if (body[i] == '"') return Fail(error, "a quote inside quoted text must be written \\\"");
      text.push_back(body[i]);
      continue;
    }
    // Moves on to the character after the backslash. A value that ends in \" comes here too: that
    // quote was taken as the closing one, which leaves its backslash with nothing to escape.
    if (++i == body.size()) return Fail(error, "quoted text ends in a lone backslash");
    if (body[i] == '\\' || body[i] == '"') {
      text.push_back(body[i]);
    } else if (body[i] == 'x' && i + 2 < body.size() && HexDigit(body[i + 1]) >= 0 &&
               HexDigit(body[i + 2]) >= 0) {
      // `\x41` gives 4 * 16 + 1 = 65. The step of 2 below leaves `i` on the second digit, and the
      // loop then moves past it.
      text.push_back(static_cast<char>(HexDigit(body[i + 1]) * 16 + HexDigit(body[i + 2])));
      i += 2;
    } else {
      return Fail(error, "unknown escape in quoted text");
    }
  }
  *out = std::move(text);
  return true;
}

// Hexadecimal bytes separated by blanks: "05 D1 00 00 01".
bool ParseBytes(std::string_view value, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> bytes;
  for (std::string_view word : Words(value)) {
    uint8_t byte = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), byte, 16);
    // At most two digits make a byte, so `005` is refused although its value would fit. A blank
    // value has no words and gives an empty list, which is no error.
    if (word.size() > 2 || ec != std::errc() || end != word.data() + word.size()) {
      return Fail(error, "expected hexadecimal bytes, not '" + std::string(word) + "'");
    }
    bytes.push_back(byte);
  }
  *out = std::move(bytes);
  return true;
}

// A packet without its checksum: its length byte must count it.
bool ParsePacket(std::string_view value, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ParseBytes(value, &bytes, error)) return false;
  // The size is tested first because an empty list has no first byte. `05 D1 00 00 01` passes:
  // five bytes, and the first one is 5.
  if (bytes.size() < kPacketHeaderBytes || bytes[0] != bytes.size()) {
    return Fail(error, "expected a packet of at least 4 bytes whose first byte is its length");
  }
  *out = std::move(bytes);
  return true;
}

// A barcode's data: text, at most what a decode packet carries.
bool ParseBarcodeData(std::string_view value, std::string* out, std::string* error) {
  std::string data;
  if (!ParseText(value, &data, error)) return false;
  // Measured after the escapes are resolved, so `\x41` counts as one byte.
  if (data.size() > engine::kLongestBarcodeData) {
    return Fail(error, "at most " + std::to_string(engine::kLongestBarcodeData) + " bytes, not " +
                           std::to_string(data.size()));
  }
  *out = std::move(data);
  return true;
}

bool ParseTail(std::string_view value, std::array<uint8_t, engine::kBarcodeTailBytes>* out,
               std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ParseBytes(value, &bytes, error)) return false;
  // The copy below fills the whole fixed-size array, so too few bytes are refused as well as too
  // many.
  if (bytes.size() != out->size()) {
    return Fail(error, "expected " + std::to_string(out->size()) + " bytes, not " +
                           std::to_string(bytes.size()));
  }
  std::copy(bytes.begin(), bytes.end(), out->begin());
  return true;
}

struct FaultName {
  const char* name;
  engine::DecodeFault fault;
};

// The message in ParseDecodeFault lists these names by hand, so a new row needs a change there
// too.
constexpr FaultName kDecodeFaultNames[] = {
    {"none", engine::DecodeFault::kNone},
    {"invalid_interrupt", engine::DecodeFault::kInvalidInterrupt},
    {"bad_checksum", engine::DecodeFault::kBadChecksum},
    {"truncated", engine::DecodeFault::kTruncated},
    {"silent", engine::DecodeFault::kSilent},
    {"no_ack_cts", engine::DecodeFault::kNoAckCts},
};

bool ParseDecodeFault(std::string_view value, engine::DecodeFault* out, std::string* error) {
  const std::string folded = platform::FoldCase(value);
  for (const FaultName& name : kDecodeFaultNames) {
    if (folded == name.name) {
      *out = name.fault;
      return true;
    }
  }
  return Fail(error,
              "expected none, invalid_interrupt, bad_checksum, truncated, silent or no_ack_cts");
}

// none | hexadecimal bytes: an answer of its own, or no answer at all.
bool ParseAnswer(std::string_view value, std::optional<std::vector<uint8_t>>* out,
                 std::string* error) {
  // Stays empty for `none` and for a blank value. The optional is set in either case, so an empty
  // answer remains distinct from no value at all.
  std::vector<uint8_t> bytes;
  if (platform::FoldCase(value) != "none" && !ParseBytes(value, &bytes, error)) return false;
  *out = std::move(bytes);
  return true;
}

// never | always | only N
bool ParseOccurrence(std::string_view value, engine::Occurrence* out, std::string* error) {
  const std::vector<std::string_view> words = Words(value);
  // A blank value has no first word to read; it becomes an empty one and falls through to the
  // error at the end.
  const std::string first = words.empty() ? "" : platform::FoldCase(words[0]);
  if (words.size() == 1 && first == "never") {
    *out = engine::Occurrence::Never();
    return true;
  }
  if (words.size() == 1 && first == "always") {
    *out = engine::Occurrence::Always();
    return true;
  }
  uint32_t n = 0;
  if (words.size() == 2 && first == "only") {
    if (!ParseInteger(words[1], &n, error)) return false;
    if (n == 0) return Fail(error, "'only' counts from 1");
    *out = engine::Occurrence::Only(n);
    return true;
  }
  return Fail(error, "expected never, always or only N");
}

// never | after N packets | after revision request
bool ParseFallBack(std::string_view value, engine::FallBack* out, std::string* error) {
  std::vector<std::string> words;
  for (std::string_view word : Words(value)) words.push_back(platform::FoldCase(word));
  if (words == std::vector<std::string>{"never"}) {
    *out = engine::FallBack::Never();
    return true;
  }
  if (words == std::vector<std::string>{"after", "revision", "request"}) {
    *out = engine::FallBack::AfterRevisionRequest();
    return true;
  }
  uint32_t n = 0;
  // `after revision request` has three words as well, but has already returned by now.
  if (words.size() == 3 && words[0] == "after" && (words[2] == "packets" || words[2] == "packet")) {
    if (!ParseInteger(std::string_view(words[1]), &n, error)) return false;
    if (n == 0) return Fail(error, "packets count from 1");
    *out = engine::FallBack::AfterPackets(n);
    return true;
  }
  return Fail(error, "expected never, after N packets or after revision request");
}

// The first blank-separated word of `text`, taken off it.
std::string_view TakeWord(std::string_view* text) {
  *text = platform::TrimSpace(*text);
  // With nothing left, the word comes back empty. The rest is trimmed again below, so an empty
  // rest means that nothing follows.
  size_t end = 0;
  while (end < text->size() && !std::isspace(static_cast<unsigned char>((*text)[end]))) ++end;
  const std::string_view word = text->substr(0, end);
  text->remove_prefix(end);
  *text = platform::TrimSpace(*text);
  return word;
}

// no-read | CODE [tail BYTE] [TEXT]
bool ParseScanTestRead(std::string_view value, engine::ScanTestRead* out, std::string* error) {
  std::string_view rest = value;
  const std::string_view first = TakeWord(&rest);
  if (platform::FoldCase(first) == "no-read") {
    if (!rest.empty()) return Fail(error, "nothing may follow no-read");
    *out = engine::ScanTestRead::NoRead();
    return true;
  }
  engine::ScanTestRead read;
  if (!ParseInteger(first, &read.code_type, error)) return false;
  // A copy to look ahead with: `rest` moves on only if the next word is tail. `65 tail 3 abc`
  // gives code 65, trailing 3 and the text abc, while `65 abc` keeps abc as the text. Text that
  // itself begins with the word tail must be quoted, since the quote mark keeps it from matching.
  std::string_view after_tail = rest;
  if (platform::FoldCase(TakeWord(&after_tail)) == "tail") {
    if (!ParseInteger(TakeWord(&after_tail), &read.trailing, error)) return false;
    rest = after_tail;
  }
  std::string text;
  if (!ParseText(rest, &text, error)) return false;
  if (text.size() > engine::kLongestScanTestData) {
    return Fail(
        error, "read data of more than " + std::to_string(engine::kLongestScanTestData) + " bytes");
  }
  read.data.assign(text.begin(), text.end());
  *out = std::move(read);
  return true;
}

// Exactly twelve numbers of 16 bits.
bool ParseCalibrationValues(std::string_view value,
                            std::array<uint16_t, engine::kCalibrationValueCount>* out,
                            std::string* error) {
  const std::vector<std::string_view> words = Words(value);
  // The count is settled first because the loop below indexes the array by word.
  if (words.size() != engine::kCalibrationValueCount) {
    return Fail(error, "expected " + std::to_string(engine::kCalibrationValueCount) + " values");
  }
  std::array<uint16_t, engine::kCalibrationValueCount> values{};
  for (size_t k = 0; k < words.size(); ++k) {
    if (!ParseInteger(words[k], &values[k], error)) return false;
  }
  *out = values;
  return true;
}

// Bytes written into the EEPROM from `offset` on; they must fit.
bool ParseEepromBytes(uint64_t offset, std::string_view value, EepromContents* contents,
                      std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ParseBytes(value, &bytes, error)) return false;
  // Testing the offset first keeps the subtraction from going below zero, and subtracting avoids a
  // sum that could wrap. An offset equal to the size passes only with no bytes to write.
  if (offset > kEepromBytes || bytes.size() > kEepromBytes - offset) {
    return Fail(error, "bytes beyond the " + std::to_string(kEepromBytes) + "-byte EEPROM");
  }
  std::copy(bytes.begin(), bytes.end(), contents->begin() + static_cast<ptrdiff_t>(offset));
  return true;
}

}  // namespace vyn::sim::scenario

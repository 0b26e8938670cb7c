#include "sim/scenario_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <set>

#include "platform/text.h"

namespace vyn::sim {

namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kNsPerMs = 1000 * kNsPerUs;
constexpr uint32_t kLongestRevisionText = 251;
constexpr size_t kPacketHeaderBytes = 4;

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = platform::TrimSpace(text);
    if (text.empty()) return words;
    size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// ---- Values ----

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
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t number = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return Fail(error, "expected a number, not '" + std::string(value) + "'");
  }
  if (number > largest) {
    return Fail(error, "number " + std::string(value) + " is above " + std::to_string(largest));
  }
  *out = number;
  return true;
}

template <typename T>
bool ParseInteger(std::string_view value, T* out, std::string* error, uint64_t largest = 0) {
  uint64_t number = 0;
  if (!ParseNumber(value, largest != 0 ? largest : std::numeric_limits<T>::max(), &number, error)) {
    return false;
  }
  *out = static_cast<T>(number);
  return true;
}

bool ParseDuration(std::string_view value, uint64_t unit_ns, uint64_t* out_ns, std::string* error) {
  uint64_t count = 0;
  if (!ParseNumber(value, UINT64_MAX / unit_ns, &count, error)) return false;
  *out_ns = count * unit_ns;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A bare word, or a double-quoted text with the escapes \\, \" and \xHH.
bool ParseText(std::string_view value, std::string* out, std::string* error) {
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
    if (++i == body.size()) return Fail(error, "quoted text ends in a lone backslash");
    if (body[i] == '\\' || body[i] == '"') {
      text.push_back(body[i]);
    } else if (body[i] == 'x' && i + 2 < body.size() && HexDigit(body[i + 1]) >= 0 &&
               HexDigit(body[i + 2]) >= 0) {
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
  std::vector<uint8_t> bytes;
  if (platform::FoldCase(value) != "none" && !ParseBytes(value, &bytes, error)) return false;
  *out = std::move(bytes);
  return true;
}

// never | always | only N
bool ParseOccurrence(std::string_view value, engine::Occurrence* out, std::string* error) {
  const std::vector<std::string_view> words = Words(value);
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
  std::string_view after_tail = rest;
  if (platform::FoldCase(TakeWord(&after_tail)) == "tail") {
    if (!ParseInteger(TakeWord(&after_tail), &read.trailing, error)) return false;
    rest = after_tail;
  }
  std::string text;
  if (!ParseText(rest, &text, error)) return false;
  if (text.size() > engine::kLongestScanTestData) {
    return Fail(error, "read data of more than " + std::to_string(engine::kLongestScanTestData) +
                           " bytes");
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
  if (offset > kEepromBytes || bytes.size() > kEepromBytes - offset) {
    return Fail(error, "bytes beyond the " + std::to_string(kEepromBytes) + "-byte EEPROM");
  }
  std::copy(bytes.begin(), bytes.end(), contents->begin() + static_cast<ptrdiff_t>(offset));
  return true;
}

// ---- Keys ----

using Apply = bool (*)(std::string_view value, Scenario& s, std::string* error);

struct Key {
  const char* section;
  const char* name;
  Apply apply;
};

constexpr Key kKeys[] = {
    {"terminal", "start_time_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.start_time_ns, e);
     }},
    {"terminal", "platform_id",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.platform_id, e);
     }},
    {"terminal", "operator_platform",
     [](std::string_view v, Scenario& s, std::string* e) {
       bool on = false;
       if (!ParseBool(v, &on, e)) return false;
       s.platform_id = on ? platform::kPlatformWindowsNt : platform::kPlatformWindowsCe;
       return true;
     }},
    {"terminal", "control_driver_present",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.control_driver_present, e);
     }},
    {"terminal", "echo_debug",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.echo_debug, e);
     }},
    {"terminal", "memory_folder",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseText(v, &s.memory_folder, e);
     }},

    {"engine", "revision",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseText(v, &s.engine.revision, e);
     }},
    {"engine", "starts_at_115200",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.starts_at_115200, e);
     }},
    {"engine", "cts_latency_us",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerUs, &s.engine.cts_latency_ns, e);
     }},
    {"engine", "reply_latency_us",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerUs, &s.engine.reply_latency_ns, e);
     }},
    {"engine", "packet_gap_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.engine.packet_gap_ns, e);
     }},
    {"engine", "focus_reply_percent",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.engine.focus_reply_percent, e);
     }},

    {"engine", "scan_time_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.engine.scan_time_ns, e);
     }},
    {"engine", "honour_enables",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.honour_enables, e);
     }},
    {"engine", "repeat_barcodes",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.repeat_barcodes, e);
     }},

    {"engine.scan_test", "interval_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.engine.scan_test.interval_ns, e);
     }},
    {"engine.scan_test", "repeat",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.scan_test.repeat, e);
     }},
    {"engine.scan_test", "read",  // each line adds a read
     [](std::string_view v, Scenario& s, std::string* e) {
       engine::ScanTestRead read;
       if (!ParseScanTestRead(v, &read, e)) return false;
       s.engine.scan_test.reads.push_back(std::move(read));
       return true;
     }},

    {"engine.calibration", "interval_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.engine.calibration.interval_ns, e);
     }},
    {"engine.calibration", "length",
     [](std::string_view v, Scenario& s, std::string* e) {
       uint8_t length = 0;
       if (!ParseInteger(v, &length, e)) return false;
       if (length < kPacketHeaderBytes) return Fail(e, "a packet is at least 4 bytes long");
       s.engine.calibration.length = length;
       return true;
     }},
    {"engine.calibration", "values",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseCalibrationValues(v, &s.engine.calibration.values, e);
     }},

    {"eeprom", "present",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.eeprom.present, e);
     }},
    {"eeprom", "entry_point",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.eeprom.entry_point, e);
     }},
    {"eeprom", "read_error",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.eeprom.read_error, e);
     }},

    {"engine.faults", "silent",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.faults.silent, e);
     }},
    {"engine.faults", "no_cts",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.faults.no_cts, e);
     }},
    {"engine.faults", "cts_late_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDuration(v, kNsPerMs, &s.engine.faults.cts_late_ns, e);
     }},
    {"engine.faults", "bad_reply_checksum",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.bad_reply_checksum, e);
     }},
    {"engine.faults", "refuse_parameters",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.refuse_parameters, e);
     }},
    {"engine.faults", "refusal_reply",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParsePacket(v, &s.engine.faults.refusal_reply, e);
     }},
    {"engine.faults", "revision_length",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.engine.faults.revision_length, e, kLongestRevisionText);
     }},
    {"engine.faults", "fall_back_to_9600",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseFallBack(v, &s.engine.faults.fall_back, e);
     }},
    {"engine.faults", "focus_move_silent",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.faults.focus_move_silent, e);
     }},
    {"engine.faults", "decode_invalid_interrupt",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.decode_invalid_interrupt, e);
     }},
    {"engine.faults", "decode_bad_checksum",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.decode_bad_checksum, e);
     }},
    {"engine.faults", "decode_truncated",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.decode_truncated, e);
     }},
    {"engine.faults", "decode_silent",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.decode_silent, e);
     }},
    {"engine.faults", "host_ack_no_cts",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.host_ack_no_cts, e);
     }},
    {"engine.faults", "transfer_answer",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseAnswer(v, &s.engine.faults.transfer_answer, e);
     }},
    {"engine.faults", "nak_blocks",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseOccurrence(v, &s.engine.faults.nak_blocks, e);
     }},
    {"engine.faults", "eot_unanswered",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.faults.eot_unanswered, e);
     }},

    // Each [barcode] section adds one barcode; its keys fill the last one.
    {"barcode", "code_type",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.engine.barcodes.back().code_type, e);
     }},
    {"barcode", "data",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBarcodeData(v, &s.engine.barcodes.back().data, e);
     }},
    {"barcode", "tail",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseTail(v, &s.engine.barcodes.back().tail, e);
     }},
    {"barcode", "fault",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseDecodeFault(v, &s.engine.barcodes.back().fault, e);
     }},
};

// A section that may be given again and again, each time for a new entry.
struct RepeatedSection {
  const char* name;
  void (*start)(Scenario& s);
  // What the finished entry lacks, given the keys it had; empty when whole.
  std::string (*check)(const Scenario& s, const std::set<std::string>& given);
};

constexpr RepeatedSection kRepeatedSections[] = {
    {"barcode", [](Scenario& s) { s.engine.barcodes.emplace_back(); },
     [](const Scenario& s, const std::set<std::string>& given) -> std::string {
       // What is read does not matter when nothing of the barcode is sent.
       const engine::DecodeFault fault = s.engine.barcodes.back().fault;
       if (given.count("code_type") != 0 || fault == engine::DecodeFault::kInvalidInterrupt ||
           fault == engine::DecodeFault::kSilent) {
         return "";
       }
       return "[barcode] without code_type";
     }},
};

const RepeatedSection* FindRepeatedSection(const std::string& section) {
  for (const RepeatedSection& repeated : kRepeatedSections) {
    if (section == repeated.name) return &repeated;
  }
  return nullptr;
}

// Keys that carry a number after their prefix ("bytes@54").
using ApplyAt = bool (*)(uint64_t index, std::string_view value, Scenario& s, std::string* error);

struct IndexedKey {
  const char* section;
  const char* prefix;
  ApplyAt apply;
};

constexpr IndexedKey kIndexedKeys[] = {
    {"eeprom", "bytes@",
     [](uint64_t offset, std::string_view v, Scenario& s, std::string* e) {
       return ParseEepromBytes(offset, v, &s.eeprom.contents, e);
     }},
};

// Applies an indexed key; false with `*known` false when there is none by
// that name.
bool ApplyIndexedKey(const std::string& section, const std::string& name, std::string_view value,
                     Scenario& scenario, std::string* error, bool* known) {
  for (const IndexedKey& key : kIndexedKeys) {
    const std::string_view prefix = key.prefix;
    if (section != key.section || name.compare(0, prefix.size(), prefix) != 0) continue;
    *known = true;
    uint64_t index = 0;
    if (!ParseNumber(std::string_view(name).substr(prefix.size()), UINT32_MAX, &index, error)) {
      return false;
    }
    return key.apply(index, value, scenario, error);
  }
  *known = false;
  return false;
}

bool KnownSection(const std::string& section) {
  return std::any_of(std::begin(kKeys), std::end(kKeys),
                     [&](const Key& key) { return section == key.section; });
}

const Key* FindKey(const std::string& section, const std::string& name) {
  for (const Key& key : kKeys) {
    if (section == key.section && name == key.name) return &key;
  }
  return nullptr;
}

// Errors read "line N: ..." without an origin, "ORIGIN:N: ..." with one.
bool Parse(std::string_view text, Scenario* scenario, std::vector<std::string>* errors,
           const std::string& origin) {
  bool ok = true;
  auto report = [&](int line_number, const std::string& message) {
    ok = false;
    if (errors == nullptr) return;
    const std::string where = origin.empty() ? "line " + std::to_string(line_number)
                                             : origin + ":" + std::to_string(line_number);
    errors->push_back(where + ": " + message);
  };
  std::string section;
  bool section_known = false;
  int line_number = 0;
  // The repeated section being filled: where it began and the keys it had.
  const RepeatedSection* repeated = nullptr;
  int repeated_line = 0;
  std::set<std::string> given;
  auto finish_repeated = [&] {
    if (repeated == nullptr) return;
    const std::string lack = repeated->check(*scenario, given);
    if (!lack.empty()) report(repeated_line, lack);
    repeated = nullptr;
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = platform::TrimSpace(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      finish_repeated();
      if (line.back() != ']') {
        report(line_number, "a section header ends with ']'");
        section_known = false;
        continue;
      }
      section = platform::FoldCase(platform::TrimSpace(line.substr(1, line.size() - 2)));
      section_known = KnownSection(section);
      if (!section_known) report(line_number, "unknown section [" + section + "]");
      repeated = section_known ? FindRepeatedSection(section) : nullptr;
      if (repeated != nullptr) {
        repeated->start(*scenario);
        repeated_line = line_number;
        given.clear();
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || platform::TrimSpace(line.substr(0, equals)).empty()) {
      report(line_number, "expected key = value");
      continue;
    }
    if (section.empty()) {
      report(line_number, "a key before any section");
      continue;
    }
    if (!section_known) continue;  // its section was reported already
    const std::string name = platform::FoldCase(platform::TrimSpace(line.substr(0, equals)));
    const std::string_view value = platform::TrimSpace(line.substr(equals + 1));
    std::string error;
    if (const Key* key = FindKey(section, name)) {
      if (!key->apply(value, *scenario, &error)) {
        report(line_number, name + ": " + error);
      } else if (repeated != nullptr) {
        given.insert(name);
      }
      continue;
    }
    bool known = false;
    if (!ApplyIndexedKey(section, name, value, *scenario, &error, &known)) {
      report(line_number, known ? name + ": " + error
                                : "unknown key '" + name + "' in [" + section + "]");
    }
  }
  finish_repeated();
  return ok;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* scenario, std::vector<std::string>* errors) {
  return Parse(text, scenario, errors, "");
}

bool LoadScenarioFile(const std::string& path, Scenario* scenario,
                      std::vector<std::string>* errors) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) {
    if (errors != nullptr) errors->push_back(path + ": cannot read");
    return false;
  }
  return Parse(*text, scenario, errors, path);
}

Scenario ScenarioFromSettings(const platform::Settings& settings,
                              std::vector<std::string>* errors) {
  Scenario scenario;
  const std::optional<std::string> file = settings.Get(kScenarioSettingsKey);
  if (file && !file->empty()) LoadScenarioFile(settings.ResolvePath(*file), &scenario, errors);
  return scenario;
}

}  // namespace vyn::sim

/*
 * Changes a configuration record line by line from a text. Each line's key is folded to lower case
 * and looked up either as a key of the whole record or as SLOT.FIELD, and its value is parsed
 * within the range of the field it goes to. A line that fails adds one error with its number and
 * the next line is still read. Lines take effect in the order they stand, so a later one can
 * override an earlier one.
 */
#include "configuration_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/line_format.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace vyn::cli {

namespace {

// One bit per slot that can be enabled: slot.0 to slot.16 make 17 bits, 0x1FFFF.
constexpr uint32_t kAllEnableFlags = (1u << LscEnabledSlotCount) - 1;
constexpr std::string_view kSlotPrefix = "slot.";

// The result is false in every case, so that a caller can set the message and fail in one return
// statement. `error` must not be null.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// A decimal or 0x-hexadecimal number, with an optional minus sign, within
// lowest..highest.
bool ParseNumber(std::string_view text, int64_t lowest, int64_t highest, int64_t* out,
                 std::string* error) {
  std::string_view digits = text;
  // The sign comes off before the prefix is looked for, so "-0x10" leaves "10" in base 16 and
  // gives -16. A bare "0x" keeps base 10 and fails at the 'x'.
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The whole text must be used up, so "12a" fails, and so does "--5", as from_chars takes no sign
  // for an unsigned type. The limit of INT64_MAX keeps the conversion and the negation below from
  // overflowing.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      magnitude > static_cast<uint64_t>(INT64_MAX)) {
    return Fail(error, "expected a number, not '" + std::string(text) + "'");
  }
  const int64_t number =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (number < lowest || number > highest) {
    return Fail(error, std::string(text) + " is outside " + std::to_string(lowest) + ".." +
                           std::to_string(highest));
  }
  *out = number;
  return true;
}

// The range is that of the field's own type: a uint8_t takes 0 to 255, and 256 is reported as
// outside instead of being cut to 0. T's limits must fit an int64_t.
template <typename T>
bool ParseField(std::string_view text, T* out, std::string* error) {
  int64_t number = 0;
  if (!ParseNumber(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &number,
                   error)) {
    return false;
  }
  *out = static_cast<T>(number);
  return true;
}

// ---- Slots ----

// The slots whose symbology family has a name; the others go by number.
struct SlotName {
  const char* name;
  int slot;
};

constexpr SlotName kSlotNames[] = {
    {"code39", 0},         {"codabar", 1},  {"upc_ean_addon", 2}, {"upc_ean", 3},
    {"upc_ean7_addon", 4}, {"upc_ean7", 5}, {"code128", 9},
};

// "slot.N" (N = 0..31) or a slot's name.
bool ParseSlot(std::string_view text, int* slot, std::string* error) {
  // Folded here as well, because names inside a list of slots come from the value, which
  // ApplyLine's caller does not fold.
  const std::string folded = platform::FoldCase(text);
  for (const SlotName& name : kSlotNames) {
    if (folded == name.name) {
      *slot = name.slot;
      return true;
    }
  }
  if (folded.rfind(kSlotPrefix, 0) == 0) {
    int64_t number = 0;
    // The number's own message is dropped: "slot.32" and "slot.x" both end in the general message
    // below, which tells what is accepted.
    std::string ignored;
    if (ParseNumber(std::string_view(folded).substr(kSlotPrefix.size()), 0, LscSlotCount - 1,
                    &number, &ignored)) {
      *slot = static_cast<int>(number);
      return true;
    }
  }
  return Fail(error, "unknown slot '" + std::string(text) + "' (slot.0 to slot.31, or a name)");
}

// A comma-separated list of slots with an enable bit, or "all" or "none".
bool ParseSlotList(std::string_view text, uint32_t* flags, std::string* error) {
  const std::string folded = platform::FoldCase(platform::TrimSpace(text));
  // These two words count only as the whole value. In "all, slot.3" the word "all" is looked up as
  // a slot name and fails.
  if (folded == "all") {
    *flags = kAllEnableFlags;
    return true;
  }
  *flags = 0;
  if (folded == "none") return true;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = platform::TrimSpace(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    int slot = 0;
    if (item.empty()) return Fail(error, "an empty item in the list");
    if (!ParseSlot(item, &slot, error)) return false;
    // slot.17 to slot.31 exist in the record but have no enable bit, so they must be refused
    // before the shift below sets a bit outside kAllEnableFlags.
    if (slot >= LscEnabledSlotCount) {
      return Fail(error,
                  "slot." + std::to_string(slot) + " has no enable bit (only slot.0 to slot.16)");
    }
    *flags |= 1u << slot;
  }
  return true;
}

// Pairs a key's last part with a pointer to the member, so that one function can set a field in
// whichever slot is named.
struct SlotField {
  const char* name;
  uint8_t LscSymbologySlot::*field;
};

constexpr SlotField kSlotFields[] = {
    {"min_length", &LscSymbologySlot::MinLength},
    {"max_length", &LscSymbologySlot::MaxLength},
    {"option", &LscSymbologySlot::Option},
    {"check_verify", &LscSymbologySlot::CheckVerify},
    {"check_transmit", &LscSymbologySlot::CheckTransmit},
};

const SlotField* FindSlotField(std::string_view name) {
  for (const SlotField& field : kSlotFields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

// ---- Keys of the whole record ----

using Apply = bool (*)(std::string_view value, LscConfiguration& c, std::string* error);

struct RecordKey {
  const char* name;
  Apply apply;
};

// "enable" replaces the whole set while "disable" only clears bits, so their order matters:
// "enable = code39, code128" gives 0x201, and "disable = code39" after it leaves 0x200.
constexpr RecordKey kRecordKeys[] = {
    {"enable", [](std::string_view v, LscConfiguration& c,
                  std::string* e) { return ParseSlotList(v, &c.EnableFlags, e); }},
    {"disable",
     [](std::string_view v, LscConfiguration& c, std::string* e) {
       // Collected apart from the record, so a list with an error in it disables nothing.
       uint32_t off = 0;
       if (!ParseSlotList(v, &off, e)) return false;
       c.EnableFlags &= ~off;
       return true;
     }},
    {"read_mode", [](std::string_view v, LscConfiguration& c,
                     std::string* e) { return ParseField(v, &c.ReadMode, e); }},
    {"engine_options", [](std::string_view v, LscConfiguration& c,
                          std::string* e) { return ParseField(v, &c.EngineOptions, e); }},
    {"decode_level", [](std::string_view v, LscConfiguration& c,
                        std::string* e) { return ParseField(v, &c.DecodeLevel, e); }},
    {"swing_enable", [](std::string_view v, LscConfiguration& c,
                        std::string* e) { return ParseField(v, &c.SwingEnable, e); }},
};

// Relies on ApplyLine having found the field name already: the result of FindSlotField is used
// without a check. The key is split at its last dot, as the slot part may hold one too:
// "slot.0.check_transmit" is slot.0 and check_transmit, "code128.option" is slot 9 and option.
bool ApplySlotField(const std::string& key, std::string_view value, LscConfiguration& c,
                    std::string* error) {
  const size_t dot = key.rfind('.');
  int slot = 0;
  if (!ParseSlot(key.substr(0, dot), &slot, error)) return false;
  return ParseField(value, &(c.Slot[slot].*FindSlotField(key.substr(dot + 1))->field), error);
}

// One "key = value": a key of the whole record, or SLOT.FIELD. The errors of
// a known key begin with the key.
bool ApplyLine(const std::string& key, std::string_view value, LscConfiguration& c,
               std::string* error) {
  Apply apply = nullptr;
  for (const RecordKey& record_key : kRecordKeys) {
    if (key == record_key.name) apply = record_key.apply;
  }
  const size_t dot = key.rfind('.');
  // Only the field name is tested here. A known field on an unknown slot, such as "foo.option",
  // passes and fails in ApplySlotField, so its error begins with the key.
  const bool slot_key = dot != std::string::npos && FindSlotField(key.substr(dot + 1)) != nullptr;
  if (apply == nullptr && !slot_key) return Fail(error, "unknown key '" + key + "'");
  // Kept apart from `error` so that the key can be put in front, as in "code128.option: 256 is
  // outside 0..255".
  std::string message;
  const bool applied =
      apply != nullptr ? apply(value, c, &message) : ApplySlotField(key, value, c, &message);
  return applied || Fail(error, key + ": " + message);
}

}  // namespace

bool ParseConfiguration(std::string_view text, const std::string& origin,
                        LscConfiguration* configuration, std::vector<std::string>* errors) {
  bool ok = true;
  platform::ReadFormatLines(text, [&](const platform::FormatLine& line) {
    std::string error;
    if (line.kind == platform::FormatLine::Kind::kMalformed) {
      error = line.problem;
    } else if (line.kind == platform::FormatLine::Kind::kSection) {
      error = "a configuration file has no sections";
    } else if (ApplyLine(platform::FoldCase(line.key), line.value, *configuration, &error)) {
      // Leaving here means the line was applied. The other paths fall through to the error
      // handling below.
      return;
    }
    // Set even when the caller passes no list, so the return value still tells of errors.
    ok = false;
    if (errors != nullptr) errors->push_back(platform::LineError(origin, line.number, error));
  });
  return ok;
}

bool LoadConfigurationFile(const std::string& path, LscConfiguration* configuration,
                           std::vector<std::string>* errors) {
  std::string error;
  const std::optional<std::string> text =
      platform::ReadLimitedFile(path, platform::kTextFileLimit, &error);
  // A file that cannot be read leaves the configuration as it was.
  if (!text) {
    if (errors != nullptr) errors->push_back(error);
    return false;
  }
  return ParseConfiguration(*text, path, configuration, errors);
}

}  // namespace vyn::cli

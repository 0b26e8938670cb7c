/*
 * Maps the section and key names of a scenario file to small functions that parse a value and
 * store it in a Scenario. The parser first asks whether a section is known, lets a repeated
 * section add its element, then looks each key up in the plain table and, failing that, among the
 * keys that carry a number. A repeated section is checked when it ends. Names are compared
 * exactly, so callers pass them case-folded already. The tables are constant; what changes is the
 * caller's Scenario and error text.
 */
#include "sim/scenario_keys.h"

#include <algorithm>
#include <iterator>

#include "sim/scenario_values.h"

namespace vyn::sim::scenario {

// A section exists only through its rows here, since KnownSection searches this table: a new
// section needs at least one plain key, even if it also has indexed ones. The names must be
// written in the folded form that Parse looks up, or they are never found.
constexpr Key kKeys[] = {
    {"terminal", "start_time_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       // The limit counts in the key's own unit, milliseconds: 10^12 ms become 10^18 ns, well
       // below the end of uint64_t near 1.8 * 10^19.
       return ParseDuration(v, kNsPerMs, &s.start_time_ns, e, kLatestStartTimeMs);
     }},
    {"terminal", "platform_id",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInteger(v, &s.platform_id, e);
     }},
    {"terminal", "operator_platform",
     [](std::string_view v, Scenario& s, std::string* e) {
       // Writes the same field as platform_id, so whichever of the two keys comes later in the
       // file decides. Turning it off selects Windows CE even when platform_id gave another
       // number. The local variable keeps a bad value from touching the field.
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
    {"terminal", "record_limit",
     [](std::string_view v, Scenario& s, std::string* e) {
       // At most 2^20 = 1048576. A bounded record may hold twice its limit before old entries go,
       // so this allows up to 2097152 entries in each.
       return ParseInteger(v, &s.record_limit, e, kLargestRecordLimit);
     }},
    {"terminal", "trace_file",
     [](std::string_view v, Scenario& s, std::string* e) {
       // The path is not resolved against the settings file here; ScenarioFromSettings does that
       // for the path from "sim.trace".
       return ParseText(v, &s.trace_file, e);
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
       // The key is in microseconds and the field in nanoseconds, so 250 is stored as 250000.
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
       return ParseInterval(v, &s.engine.scan_test.interval_ns, e);
     }},
    {"engine.scan_test", "repeat",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseBool(v, &s.engine.scan_test.repeat, e);
     }},
    {"engine.scan_test", "read",  // each line adds a read
     [](std::string_view v, Scenario& s, std::string* e) {
       // Filled apart and appended only when the whole value is valid, so a bad line adds no read.
       // The order of the lines is the order of the reports, and reads already in the scenario
       // stay in front.
       engine::ScanTestRead read;
       if (!ParseScanTestRead(v, &read, e)) return false;
       s.engine.scan_test.reads.push_back(std::move(read));
       return true;
     }},

    {"engine.calibration", "interval_ms",
     [](std::string_view v, Scenario& s, std::string* e) {
       return ParseInterval(v, &s.engine.calibration.interval_ns, e);
     }},
    {"engine.calibration", "length",
     [](std::string_view v, Scenario& s, std::string* e) {
       // Parsed into a local so that a length that is too short leaves the scenario's own in
       // place. For example, 3 is refused and 4 accepted; 29 (5 + 2 * 12) carries all twelve
       // values, and 31 adds two zero bytes after them.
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
       // Takes a rule for which occurrences are affected, such as "only 3", where keys like silent
       // take a plain yes or no.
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
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseOccurrence(v, &s.engine.faults.nak_blocks, e); }},
    {"engine.faults", "eot_unanswered",
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseBool(v, &s.engine.faults.eot_unanswered, e); }},

    // Each [barcode] section adds one barcode; its keys fill the last one.
    {"barcode", "code_type",
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseInteger(v, &s.engine.barcodes.back().code_type, e); }},
    {"barcode", "data",
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseBarcodeData(v, &s.engine.barcodes.back().data, e); }},
    {"barcode", "tail",
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseTail(v, &s.engine.barcodes.back().tail, e); }},
    {"barcode", "fault",
     [](std::string_view v, Scenario& s,
        std::string* e) { return ParseDecodeFault(v, &s.engine.barcodes.back().fault, e); }},
};

// The start function must run before any key of its section is applied: the [barcode] keys write
// to barcodes.back(), which is undefined on an empty list. Parse ensures this by calling start at
// the header.
constexpr RepeatedSection kRepeatedSections[] = {
    {"barcode", [](Scenario& s) { s.engine.barcodes.emplace_back(); },
     [](const Scenario& s, const std::set<std::string>& given) -> std::string {
       // What is read does not matter when nothing of the barcode is sent.
       const engine::DecodeFault fault = s.engine.barcodes.back().fault;
       // Judged at the end of the section, so code_type and fault may come in either order. A
       // section with only data is refused unless its fault is one of these two.
       if (given.count("code_type") != 0 || fault == engine::DecodeFault::kInvalidInterrupt ||
           fault == engine::DecodeFault::kSilent) {
         // An empty text means that nothing is lacking; Parse reports any other text as an error.
         return "";
       }
       return "[barcode] without code_type";
     }},
};

// Null is the normal answer for a section that is not repeated: a second [engine] header simply
// goes on setting the same fields, while a second [barcode] adds another barcode. The pointer
// leads into the constant table and stays valid.
const RepeatedSection* FindRepeatedSection(const std::string& section) {
  for (const RepeatedSection& repeated : kRepeatedSections) {
    if (section == repeated.name) return &repeated;
  }
  return nullptr;
}

// Keys that carry a number after their prefix ("bytes@54").
using ApplyAt = bool (*)(uint64_t index, std::string_view value, Scenario& s, std::string* error);

// The number is parsed before `apply` is called, so the function receives it ready as `index` and
// has only the value left to read.
struct IndexedKey {
  const char* section;
  const char* prefix;
  ApplyAt apply;
};

// The "@" belongs to the prefix, so that "bytes@54" leaves just "54" to be parsed as the number.
constexpr IndexedKey kIndexedKeys[] = {
    {"eeprom", "bytes@",
     [](uint64_t offset, std::string_view v, Scenario& s, std::string* e) {
       return ParseEepromBytes(offset, v, &s.eeprom.contents, e);
     }},
};

// Has three outcomes: true when the value was applied; false with `known` set when the key exists
// but its number or value is bad; false with `known` cleared when no row matches, in which case
// `error` is untouched and the caller words the message itself.
bool ApplyIndexedKey(const std::string& section, const std::string& name, std::string_view value,
                     Scenario& scenario, std::string* error, bool* known) {
  for (const IndexedKey& key : kIndexedKeys) {
    const std::string_view prefix = key.prefix;
    // A name shorter than the prefix just compares unequal, so "bytes" is an unknown key, while
    // "bytes@" matches and goes on with an empty number.
    if (section != key.section || name.compare(0, prefix.size(), prefix) != 0) continue;
    *known = true;
    uint64_t index = 0;
    // `known` is set by now, so a bad number is reported as this key's error and not as an unknown
    // key. Numbers may go up to 4294967295.
    if (!ParseNumber(std::string_view(name).substr(prefix.size()), UINT32_MAX, &index, error)) {
      return false;
    }
    return key.apply(index, value, scenario, error);
  }
  *known = false;
  return false;
}

// The full name has to match: [engine.faults] is a section of its own, not covered by [engine].
bool KnownSection(const std::string& section) {
  return std::any_of(std::begin(kKeys), std::end(kKeys),
                     [&](const Key& key) { return section == key.section; });
}

// The section is part of the match because names recur: interval_ms sets one field under
// [engine.scan_test] and another under [engine.calibration]. The first matching row wins, so a
// duplicate further down would never be reached. Null is not yet an error, as Parse then tries
// ApplyIndexedKey.
const Key* FindKey(const std::string& section, const std::string& name) {
  for (const Key& key : kKeys) {
    if (section == key.section && name == key.name) return &key;
  }
  return nullptr;
}

}  // namespace vyn::sim::scenario

#include "timeline.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "board/event_names.h"
#include "line_pieces.h"

namespace vyn::cli {

namespace {

constexpr uint64_t kUnitNs = 100;  // the trace's time unit
constexpr uint64_t kBitsPerByte = 10;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
// Later stamps are refused, so that adding a byte-time to one cannot wrap.
constexpr uint64_t kLatestUnit = UINT64_MAX / 4 / kUnitNs;
// A debugger line of the driver is at most 1024 characters, four times that
// escaped.
constexpr size_t kLongestLine = 64 * 1024;
// Bytes back to back beyond this are named in pieces of this size: more than
// the longest batch upload.
constexpr size_t kLongestRun = 4096;
// Entries beyond this waiting behind an open run of bytes make the run be
// named at once, so that what is held stays bounded.
constexpr size_t kMostHeld = 4096;
constexpr size_t kEventWords = 8;

// The UART lines, whose levels the timeline gives as bytes instead.
constexpr std::string_view kByteLines[] = {"txd",      "rxd",        "txd_9600",
                                           "rxd_9600", "txd_115200", "rxd_115200"};

// Bytes of one direction that follow each other without a pause.
struct ByteRun {
  const char* label;
  LineSide side;
  uint64_t start_ns = 0;
  uint64_t next_ns = 0;  // when the next byte would start, back to back
  uint32_t baud = 0;
  std::vector<uint8_t> bytes;
};

// The whole of `text` as a number in `base`, at most `most`.
bool ParseNumber(std::string_view text, int base, uint64_t most, uint64_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, *value, base);
  return failure == std::errc() && stop == end && *value <= most;
}

uint64_t ByteNs(uint64_t baud) { return kBitsPerByte * kNsPerSecond / baud; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A string value with its \xHH escapes undone and a trailing line end
// dropped; false when an escape is not \x and two hexadecimal digits.
bool Unescape(std::string_view text, std::string* plain) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *plain += text[i];
      continue;
    }
    if (text.size() - i < 4 || text[i + 1] != 'x') return false;
    const int high = HexDigit(text[i + 2]);
    const int low = HexDigit(text[i + 3]);
    if (high < 0 || low < 0) return false;
    *plain += static_cast<char>(high * 16 + low);
    i += 3;
  }
  while (!plain->empty() && (plain->back() == '\n' || plain->back() == '\r')) plain->pop_back();
  return true;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::string text;
  char hex[4];
  for (size_t i = from; i < from + count; ++i) {
    std::snprintf(hex, sizeof hex, i == from ? "%02X" : " %02X", bytes[i]);
    text += hex;
  }
  return text;
}

std::optional<std::string> EventText(std::string_view value) {
  uint32_t words[kEventWords] = {};
  size_t count = 0;
  for (size_t from = 0; from <= value.size(); ++count) {
    const size_t comma = std::min(value.find(',', from), value.size());
    uint64_t word = 0;
    if (count == kEventWords ||
        !ParseNumber(value.substr(from, comma - from), count == 0 ? 10 : 16, UINT32_MAX, &word)) {
      return std::nullopt;
    }
    words[count] = static_cast<uint32_t>(word);
    from = comma + 1;
  }
  if (count != kEventWords) return std::nullopt;
  std::string text = std::to_string(words[0]);
  if (const EventCodeName* code = FindEventCode(words[0])) {
    text += std::string(" ") + code->name;
    if (const char* sub = EventSubCodeMeaning(words[0], words[2])) text += std::string(": ") + sub;
  }
  char args[96];
  std::snprintf(args, sizeof args,
                "  (%" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32 " %" PRIX32
                " %" PRIX32 ")",
                words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
  return text + args;
}

// How the text line heads each kind but the bytes'.
constexpr std::pair<std::string_view, std::string_view> kHeads[] = {
    {"event", "event  "}, {"line", "line   "},   {"register", "register "},
    {"debug", "debug  "}, {"engine", "engine "},
};

bool IsBytes(const TimelineEntry& entry) { return entry.baud != 0; }

class TimelineReader {
 public:
  TimelineReader(const std::string& name, const TimelineSink& sink) : name_(name), sink_(sink) {}

  bool Read(std::istream& in, std::string* error) {
    std::vector<char> buffer(kLongestLine + 1);
    while (!stopped_) {
      in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto got = static_cast<size_t>(in.gcount());
      if (in.fail() && in.eof() && got == 0) break;
      ++line_number_;
      if (in.fail())
        return Fail("a line longer than " + std::to_string(kLongestLine) + " bytes", error);
      // The line end was taken too unless the file ended without one.
      std::string_view line(buffer.data(), in.eof() ? got : got - 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) continue;
      if (!(header_ ? HeaderLine(line) : BodyLine(line))) return Fail(problem_, error);
      HandOn();
      if (in.eof()) break;
    }
    if (stopped_) return true;
    if (in.bad()) {
      *error = name_ + ": cannot read";
      return false;
    }
    if (header_) {
      *error = name_ + ": not a value change dump";
      return false;
    }
    FlushRun(txd_);
    FlushRun(rxd_);
    Release(UINT64_MAX);
    return true;
  }

 private:
  bool Fail(const std::string& what, std::string* error) const {
    *error = name_ + ":" + std::to_string(line_number_) + ": " + what;
    return false;
  }
  bool Problem(std::string what) {
    problem_ = std::move(what);
    return false;
  }

  bool HeaderLine(std::string_view line) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < line.size();) {
      const size_t blank = std::min(line.find(' ', at), line.size());
      if (blank > at) words.push_back(line.substr(at, blank - at));
      at = blank + 1;
    }
    if (words.empty()) return true;
    if (words[0] == "$enddefinitions") header_ = false;
    if (words[0] != "$var") return true;
    if (words.size() < 5) return Problem("$var needs a type, a width, an identifier and a name");
    names_[std::string(words[3])] = std::string(words[4]);
    return true;
  }

  bool BodyLine(std::string_view line) {
    switch (line[0]) {
      case '#':
        return Stamp(line.substr(1));
      case '$':  // $dumpvars, $end, $comment: nothing to list
        return true;
      case 's':
        return StringChange(line.substr(1));
      case '0':
      case '1':
      case 'x':
      case 'X':
      case 'z':
      case 'Z':
        return LevelChange(line[0], line.substr(1));
      default:
        return Problem("not a value change: '" + std::string(line.substr(0, 40)) + "'");
    }
  }

  bool Stamp(std::string_view digits) {
    uint64_t units = 0;
    if (!ParseNumber(digits, 10, kLatestUnit, &units)) {
      return Problem("the time stamp '#" + std::string(digits.substr(0, 40)) +
                     "' is not a number of 100 ns units up to " + std::to_string(kLatestUnit));
    }
    const uint64_t ns = units * kUnitNs;
    if (first_ns_ && ns < now_ns_) {
      return Problem("time goes back, from #" + std::to_string(now_ns_ / kUnitNs) + " to #" +
                     std::to_string(units));
    }
    if (!first_ns_) first_ns_ = ns;
    now_ns_ = ns;
    // A run that no byte can continue any more is named now.
    for (ByteRun* run : {&txd_, &rxd_}) {
      if (!run->bytes.empty() && now_ns_ > run->next_ns + ByteNs(run->baud)) FlushRun(*run);
    }
    return true;
  }

  // A signal's name, or nullptr (with the problem set) when it has none.
  const std::string* Signal(std::string_view id) {
    if (!first_ns_) {
      Problem("a value change before the first time stamp");
      return nullptr;
    }
    const auto named = names_.find(std::string(id));
    if (named == names_.end()) {
      Problem("no signal has the identifier '" + std::string(id.substr(0, 40)) + "'");
      return nullptr;
    }
    return &named->second;
  }

  // "sVALUE ID": the writer escapes every blank of the value.
  bool StringChange(std::string_view change) {
    const size_t blank = change.find(' ');
    if (blank == std::string_view::npos || change.find(' ', blank + 1) != std::string_view::npos) {
      return Problem("a string value needs exactly one blank, before its signal");
    }
    const std::string* signal = Signal(change.substr(blank + 1));
    if (signal == nullptr) return false;
    std::string value;
    if (!Unescape(change.substr(0, blank), &value)) {
      return Problem("an escape in a string value is not \\xHH");
    }
    if (*signal == "txd_byte") return ByteValue(txd_, value);
    if (*signal == "rxd_byte") return ByteValue(rxd_, value);
    if (*signal == "event") {
      const std::optional<std::string> text = EventText(value);
      if (!text)
        return Problem("an event value is not eight numbers: '" + value.substr(0, 40) + "'");
      Add(now_ns_, "event", *text);
      return true;
    }
    // Where a string signal is listed, and as what.
    static constexpr std::pair<std::string_view, const char*> kListed[] = {
        {"register_write", "register"}, {"debug", "debug"}, {"engine_mode", "engine"}};
    for (const auto& [listed, kind] : kListed) {
      if (*signal == listed) Add(now_ns_, kind, value);
    }
    return true;
  }

  // "HH@SPEED": the byte's value and the speed it was sent at.
  bool ByteValue(ByteRun& run, const std::string& value) {
    const size_t at = value.find('@');
    uint64_t byte = 0;
    uint64_t baud = 0;
    if (at != 2 || !ParseNumber(std::string_view(value).substr(0, 2), 16, UINT8_MAX, &byte) ||
        !ParseNumber(std::string_view(value).substr(3), 10, UINT32_MAX, &baud) || baud == 0) {
      return Problem("a byte value is not HH@SPEED: '" + value.substr(0, 40) + "'");
    }
    const uint64_t byte_ns = ByteNs(baud);
    // A pause of more than a byte-time, or another speed, ends the run.
    if (!run.bytes.empty() &&
        (baud != run.baud || now_ns_ > run.next_ns + byte_ns || run.bytes.size() == kLongestRun)) {
      FlushRun(run);
    }
    if (run.bytes.empty()) {
      run.start_ns = now_ns_;
      run.baud = static_cast<uint32_t>(baud);
    }
    run.bytes.push_back(static_cast<uint8_t>(byte));
    run.next_ns = now_ns_ + byte_ns;
    return true;
  }

  bool LevelChange(char level, std::string_view id) {
    const std::string* signal = Signal(id);
    if (signal == nullptr) return false;
    if (std::find(std::begin(kByteLines), std::end(kByteLines), *signal) != std::end(kByteLines)) {
      return true;
    }
    const auto known = levels_.find(*signal);
    if (known == levels_.end()) {
      Add(now_ns_, "line", *signal + (level == '1' ? " high" : " low"));
    } else if (known->second != level) {
      Add(now_ns_, "line", *signal + (level == '1' ? " rises" : " falls"));
    }
    levels_[*signal] = level;
    return true;
  }

  void FlushRun(ByteRun& run) {
    if (run.bytes.empty()) return;
    const uint64_t byte_ns = ByteNs(run.baud);
    for (const LinePiece& piece : SplitLine(run.bytes.data(), run.bytes.size(), run.side)) {
      TimelineEntry entry{0,        run.label,  "",
                          run.baud, piece.name, Hex(run.bytes, piece.at, piece.size)};
      Hold(run.start_ns + piece.at * byte_ns, std::move(entry));
    }
    run.bytes.clear();
  }

  void Add(uint64_t time_ns, const char* kind, std::string text) {
    Hold(time_ns, TimelineEntry{0, kind, std::move(text), 0, "", ""});
  }
  void Hold(uint64_t time_ns, TimelineEntry entry) {
    held_.emplace(std::pair{time_ns, sequence_++}, std::move(entry));
  }

  // After each line: what is certain goes on; when too much waits behind an
  // open run, the runs are named as they stand.
  void HandOn() {
    if (held_.size() > kMostHeld) {
      FlushRun(txd_);
      FlushRun(rxd_);
    }
    Release(now_ns_);
  }

  // Hands on every entry up to `time_ns` that no open run can precede.
  void Release(uint64_t time_ns) {
    for (const ByteRun* run : {&txd_, &rxd_}) {
      if (!run->bytes.empty()) time_ns = std::min(time_ns, run->start_ns);
    }
    while (!stopped_ && !held_.empty() && held_.begin()->first.first <= time_ns) {
      TimelineEntry& entry = held_.begin()->second;
      entry.time_ns = held_.begin()->first.first - first_ns_.value_or(0);
      stopped_ = !sink_(entry);
      held_.erase(held_.begin());
    }
  }

  const std::string& name_;
  const TimelineSink& sink_;
  size_t line_number_ = 0;
  std::string problem_;
  bool header_ = true;
  std::map<std::string, std::string> names_;                     // identifier -> signal
  std::map<std::string, char> levels_;                           // signal -> level
  std::map<std::pair<uint64_t, uint64_t>, TimelineEntry> held_;  // (time, sequence) -> entry
  uint64_t sequence_ = 0;
  bool stopped_ = false;  // the sink asked for no more
  uint64_t now_ns_ = 0;
  std::optional<uint64_t> first_ns_;
  ByteRun txd_{"TXD", LineSide::kHost, 0, 0, 0, {}};
  ByteRun rxd_{"RXD", LineSide::kEngine, 0, 0, 0, {}};
};

}  // namespace

std::string TimelineLine(const TimelineEntry& entry) {
  char head[96];
  std::snprintf(head, sizeof head, "%12.3f ms  ", static_cast<double>(entry.time_ns) / 1e6);
  std::string line = head;
  if (IsBytes(entry)) {
    std::snprintf(head, sizeof head, "%s %-6" PRIu32 " %-26s ", entry.kind.c_str(), entry.baud,
                  entry.piece.c_str());
    return line + head + entry.bytes;
  }
  for (const auto& [kind, kind_head] : kHeads) {
    if (entry.kind == kind) line += kind_head;
  }
  return line + entry.text;
}

bool ReadTimeline(std::istream& trace, const std::string& name, const TimelineSink& sink,
                  std::string* error) {
  return TimelineReader(name, sink).Read(trace, error);
}

bool ReadTimelineFile(const std::string& path, const TimelineSink& sink, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot read";
    return false;
  }
  return ReadTimeline(file, path, sink, error);
}

}  // namespace vyn::cli

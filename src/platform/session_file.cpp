#include "platform/session_file.h"

#include <optional>

#include "platform/session_text.h"
#include "platform/text_file.h"

namespace vyn::platform {

namespace {

constexpr const char* kFactNames[] = {"format", "library", "backend", "port", "assume-cts"};
constexpr uint64_t kNsPerUs = 1000;
constexpr uint32_t kFractionDigits = 3;
// Longer than any session runs (three years), and short enough that a
// replay's simulated time never wraps.
constexpr uint64_t kLongestSessionUs = uint64_t{100'000'000'000'000};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One line's words: bare, or quoted with escapes; "name=value" is one word,
// its value perhaps quoted.
struct Word {
  std::string text;                   // decoded
  bool quoted = false;                // the whole word, or its value after '='
  size_t equals = std::string::npos;  // where '=' stood, in `text`
};

class LineReader {
 public:
  LineReader(std::string_view line, std::string* problem) : line_(line), problem_(problem) {}

  bool Next(Word* word) {
    *word = Word{};
    if (at_ >= line_.size()) return false;
    while (at_ < line_.size() && line_[at_] != ' ') {
      const char c = line_[at_];
      if (c == '"') {
        if (!Quoted(&word->text)) return false;
        word->quoted = true;
        continue;
      }
      if (c == '=' && word->equals == std::string::npos && !word->quoted) {
        word->equals = word->text.size();
      }
      word->text += c;
      ++at_;
    }
    if (at_ < line_.size()) ++at_;  // the blank
    if (word->text.empty() && !word->quoted) return Fail("two blanks in a row");
    return true;
  }

  bool failed() const { return failed_; }

 private:
  bool Quoted(std::string* out) {
    ++at_;
    while (at_ < line_.size() && line_[at_] != '"') {
      char c = line_[at_++];
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= line_.size()) return Fail("an escape cut short");
      const char kind = line_[at_++];
      if (kind == '\\' || kind == '"') {
        *out += kind;
      } else if (kind == 'x' || kind == 'u') {
        const size_t digits = kind == 'x' ? 2 : 4;
        uint32_t value = 0;
        for (size_t i = 0; i < digits; ++i) {
          const int d = at_ < line_.size() ? HexDigit(line_[at_]) : -1;
          if (d < 0) return Fail("a bad escape in quoted text");
          value = value * 16 + static_cast<uint32_t>(d);
          ++at_;
        }
        AppendUtf8(value, kind == 'u', out);
      } else {
        return Fail("a bad escape in quoted text");
      }
    }
    if (at_ >= line_.size()) return Fail("quoted text without its end");
    ++at_;
    return true;
  }

  // \xHH is one byte as it stands; \uHHHH a character, in UTF-8.
  static void AppendUtf8(uint32_t c, bool character, std::string* out) {
    if (!character || c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool Fail(const char* problem) {
    if (!failed_) *problem_ = problem;
    failed_ = true;
    return false;
  }

  std::string_view line_;
  std::string* problem_;
  size_t at_ = 0;
  bool failed_ = false;
};

std::optional<uint64_t> Unsigned(const std::string& text, uint64_t most = UINT64_MAX) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<int64_t> Signed(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::optional<uint64_t> magnitude =
      Unsigned(negative ? text.substr(1) : text, negative ? uint64_t{1} << 63 : INT64_MAX);
  if (!magnitude) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
}

// "1234.567" microseconds.
std::optional<uint64_t> Time(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || text.size() - dot - 1 != kFractionDigits) return std::nullopt;
  const std::optional<uint64_t> us = Unsigned(text.substr(0, dot), kLongestSessionUs);
  const std::optional<uint64_t> ns = Unsigned(text.substr(dot + 1));
  if (!us || !ns) return std::nullopt;
  return *us * kNsPerUs + *ns;
}

bool HexByte(const std::string& text, uint8_t* byte) {
  if (text.size() != 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return false;
  *byte = static_cast<uint8_t>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
  return true;
}

bool HexRun(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t byte = 0;
    if (!HexByte(text.substr(i, 2), &byte)) return false;
    *bytes += static_cast<char>(byte);
  }
  return true;
}

bool IsFact(const std::string& name) {
  for (const char* fact : kFactNames) {
    if (name == fact) return true;
  }
  return false;
}

// The fields of one event after its kind.
class EventReader {
 public:
  EventReader(LineReader& words, RecordedEvent* event, std::string* problem)
      : words_(words), event_(event), problem_(problem) {}

  bool Read() {
    switch (event_->kind) {
      case SessionEventKind::kFact:
        return Bare(&event_->text) && End();
      case SessionEventKind::kCall:
        return Bare(&event_->name) && Values();
      case SessionEventKind::kReturn:
        return Bare(&event_->name) && Result() && Values();
      case SessionEventKind::kOpen:
        return Bare(&event_->text) && OkOrFailed() && End();
      case SessionEventKind::kClose:
      case SessionEventKind::kPurge:
        return End();
      case SessionEventKind::kSpeed:
        return Baud() && End();
      case SessionEventKind::kTx:
      case SessionEventKind::kRx:
        return Baud() && Bytes();
      case SessionEventKind::kRts:
      case SessionEventKind::kCts:
        return OnOff() && End();
      case SessionEventKind::kRegister:
        return Register();
      case SessionEventKind::kRegistry:
        return Bare(&event_->text) && Bare(&event_->name) && RegistryValue() && End();
      case SessionEventKind::kLost:
        return Count() && End();
      case SessionEventKind::kReadBegins:
        break;
    }
    return Fail("an unknown event");
  }

 private:
  bool Take(Word* word, const char* missing) {
    if (words_.Next(word)) return true;
    return words_.failed() || Fail(missing);
  }
  bool Bare(std::string* text) {
    Word word;
    if (!Take(&word, "a field is missing")) return false;
    *text = word.text;
    return true;
  }
  bool End() {
    Word word;
    if (words_.Next(&word)) return Fail("more fields than the event has");
    return !words_.failed();
  }
  bool Baud() {
    Word word;
    if (!Take(&word, "the speed is missing")) return false;
    const std::optional<uint64_t> baud = Unsigned(word.text, UINT32_MAX);
    if (!baud || *baud == 0) return Fail("the speed is not a number of bit/s");
    event_->baud = static_cast<uint32_t>(*baud);
    return true;
  }
  bool Count() {
    Word word;
    if (!Take(&word, "the count is missing")) return false;
    const std::optional<uint64_t> count = Unsigned(word.text);
    if (!count) return Fail("the count is not a number");
    event_->count = *count;
    return true;
  }
  bool OnOff() { return Either("on", "off", "on or off is missing", "expected on or off"); }
  bool OkOrFailed() {
    return Either("ok", "failed", "ok or failed is missing", "expected ok or failed");
  }
  // One of two words, the first meaning on.
  bool Either(const char* yes, const char* no, const char* missing, const char* expected) {
    Word word;
    if (!Take(&word, missing)) return false;
    if (word.text != yes && word.text != no) return Fail(expected);
    event_->on = word.text == yes;
    return true;
  }
  bool Result() {
    Word word;
    if (!Take(&word, "the result is missing")) return false;
    const std::optional<int64_t> result = Signed(word.text);
    if (!result || *result < INT32_MIN || *result > INT32_MAX) {
      return Fail("the result is not a number");
    }
    event_->result = static_cast<int32_t>(*result);
    return true;
  }
  // "[HH HH ...] [of N] [after TIME]": a read that got nothing says what it
  // asked for.
  bool Bytes() {
    Word word;
    bool more = words_.Next(&word);
    for (; more && word.text != "of" && word.text != "after"; more = words_.Next(&word)) {
      uint8_t byte = 0;
      if (!HexByte(word.text, &byte)) return Fail("a byte is not two hexadecimal digits");
      event_->bytes.push_back(byte);
    }
    if (words_.failed()) return false;
    event_->asked = static_cast<uint32_t>(event_->bytes.size());
    if (more && word.text == "of") {
      Word asked;
      if (!Take(&asked, "the count asked for is missing")) return false;
      const std::optional<uint64_t> n = Unsigned(asked.text, UINT32_MAX);
      if (!n || *n <= event_->bytes.size()) return Fail("'of' wants more than the bytes moved");
      event_->asked = static_cast<uint32_t>(*n);
      more = words_.Next(&word);
      if (words_.failed()) return false;
    }
    if (event_->asked == 0) return Fail("no bytes and no 'of'");
    if (more && word.text == "after" && event_->kind == SessionEventKind::kRx) {
      Word waited;
      if (!Take(&waited, "the wait is missing")) return false;
      const std::optional<uint64_t> ns = Time(waited.text);
      if (!ns) return Fail("the wait is not microseconds with three decimals");
      event_->waited_ns = *ns;
      return End();
    }
    if (more) return Fail("more fields than the event has");
    return true;
  }
  bool Register() {
    if (!Bare(&event_->text)) return false;
    if (event_->text.find('=') == std::string::npos) return Fail("a register write without '='");
    Word word;
    if (words_.Next(&word)) {
      event_->lines = word.text;
      return End();
    }
    return !words_.failed();
  }
  bool RegistryValue() {
    Word word;
    if (!Take(&word, "the value is missing")) return false;
    if (word.quoted) {
      event_->registry = RegistryResult::kOk;
      event_->registry_is_text = true;
      event_->registry_text = word.text;
      return true;
    }
    if (word.text == "none" || word.text == "too-long") {
      event_->registry =
          word.text == "none" ? RegistryResult::kNotFound : RegistryResult::kMoreData;
      return true;
    }
    const std::optional<uint64_t> dword = Unsigned(word.text, UINT32_MAX);
    if (!dword) return Fail("the registry value is not a number, text or none");
    event_->registry = RegistryResult::kOk;
    event_->registry_dword = static_cast<uint32_t>(*dword);
    return true;
  }
  // " name=value" each, to the end of the line.
  bool Values() {
    Word word;
    while (words_.Next(&word)) {
      if (word.equals == std::string::npos || word.equals == 0) {
        return Fail("expected name=value");
      }
      RecordedValue value;
      value.name = word.text.substr(0, word.equals);
      const std::string written = word.text.substr(word.equals + 1);
      if (word.quoted) {
        value.kind = RecordedValue::Kind::kText;
        value.bytes = written;
      } else if (written.rfind("hex:", 0) == 0) {
        value.kind = RecordedValue::Kind::kBytes;
        if (!HexRun(written.substr(4), &value.bytes)) return Fail("bad hexadecimal after hex:");
      } else if (const std::optional<int64_t> number = Signed(written)) {
        value.number = *number;
      } else {
        return Fail("a value is neither a number, quoted text nor hex:");
      }
      event_->values.push_back(std::move(value));
    }
    return !words_.failed();
  }

  bool Fail(const char* problem) {
    *problem_ = problem;
    return false;
  }

  LineReader& words_;
  RecordedEvent* event_;
  std::string* problem_;
};

// The text after the result (or the name) of a call line, as written.
std::string ValuesText(std::string_view line, const RecordedEvent& event) {
  const int heads = event.kind == SessionEventKind::kReturn ? 4 : 3;  // time, kind, name[, result]
  size_t at = 0;
  for (int i = 0; i < heads; ++i) {
    at = line.find(' ', at);
    if (at == std::string_view::npos) return "";
    if (i + 1 < heads) ++at;
  }
  return std::string(line.substr(at));
}

}  // namespace

bool ParseSessionLine(std::string_view line, RecordedEvent* event, std::string* problem) {
  LineReader words(line, problem);
  Word time_word;
  Word kind_word;
  if (!words.Next(&time_word) || !words.Next(&kind_word)) {
    if (!words.failed()) *problem = "expected a time and an event";
    return false;
  }
  const std::optional<uint64_t> time = Time(time_word.text);
  if (!time || time_word.quoted) {
    *problem = "the time is not microseconds with three decimals";
    return false;
  }
  event->time_ns = *time;
  if (IsFact(kind_word.text)) {
    event->kind = SessionEventKind::kFact;
    event->name = kind_word.text;
  } else if (!FindSessionEventKind(kind_word.text.c_str(), &event->kind)) {
    *problem = "unknown event '" + kind_word.text + "'";
    return false;
  }
  EventReader reader(words, event, problem);
  if (!reader.Read()) return false;
  if (event->kind == SessionEventKind::kCall || event->kind == SessionEventKind::kReturn) {
    event->values_text = ValuesText(line, *event);
  }
  return true;
}

std::string RecordedSession::Fact(std::string_view name) const {
  for (const auto& [key, value] : facts) {
    if (key == name) return value;
  }
  return "";
}

bool ParseSession(std::string_view text, const std::string& origin, RecordedSession* session,
                  std::string* error) {
  *session = RecordedSession{};
  session->origin = origin;
  int number = 0;
  bool format_seen = false;
  size_t at = 0;
  // Made only for a message: a session may have millions of lines.
  const auto where = [&] { return origin + ":" + std::to_string(number) + ": "; };
  while (at < text.size()) {
    ++number;
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      *error = where() + "the line is cut short (no newline): the file is truncated";
      return false;
    }
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    RecordedEvent event;
    event.line = number;
    std::string problem;
    if (!ParseSessionLine(line, &event, &problem)) {
      *error = where() + problem;
      return false;
    }
    if (!format_seen) {
      if (event.kind != SessionEventKind::kFact || event.name != "format") {
        *error = where() + "not a session file: it does not begin with its format";
        return false;
      }
      if (event.text != std::to_string(kSessionFormatVersion)) {
        *error = where() + "format " + event.text + " is not one this version reads (" +
                 std::to_string(kSessionFormatVersion) + ")";
        return false;
      }
      format_seen = true;
    }
    if (event.kind == SessionEventKind::kFact) {
      session->facts.emplace_back(event.name, event.text);
    } else {
      session->events.push_back(std::move(event));
    }
  }
  if (!format_seen) {
    *error =
        origin + ":" + std::to_string(number > 0 ? number : 1) + ": not a session file: no events";
    return false;
  }
  return true;
}

bool LoadSessionFile(const std::string& path, RecordedSession* session, std::string* error) {
  const std::optional<std::string> text = ReadLimitedFile(path, kSessionFileLimit, error);
  if (!text) return false;
  return ParseSession(*text, path, session, error);
}

}  // namespace vyn::platform

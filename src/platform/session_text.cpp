#include "platform/session_text.h"

#include <cstring>

#include "platform/register_names.h"

namespace vyn::platform {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint64_t kNsPerUs = 1000;

struct KindName {
  SessionEventKind kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {SessionEventKind::kCall, "call"},    {SessionEventKind::kReturn, "return"},
    {SessionEventKind::kOpen, "open"},    {SessionEventKind::kClose, "close"},
    {SessionEventKind::kSpeed, "speed"},  {SessionEventKind::kTx, "tx"},
    {SessionEventKind::kRx, "rx"},        {SessionEventKind::kRts, "rts"},
    {SessionEventKind::kCts, "cts"},      {SessionEventKind::kPurge, "purge"},
    {SessionEventKind::kRegister, "reg"}, {SessionEventKind::kRegistry, "registry"},
    {SessionEventKind::kLost, "lost"},
};

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("._:/+-", c) != nullptr;
}

void PutHexByte(uint8_t byte, TextOut& out) {
  const char pair[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
  out.Put(pair, 2);
}

void PutEscaped(uint32_t c, TextOut& out) {
  if (c == '"' || c == '\\') {
    out.Put('\\');
    out.Put(static_cast<char>(c));
  } else if (c >= 0x20 && c < 0x7F) {
    out.Put(static_cast<char>(c));
  } else if (c < 0x100) {
    out.Put("\\x");
    PutHexByte(static_cast<uint8_t>(c), out);
  } else {
    out.Put("\\u");
    PutHexByte(static_cast<uint8_t>(c >> 8), out);
    PutHexByte(static_cast<uint8_t>(c), out);
  }
}

void PutQuotedBytes(const uint8_t* bytes, size_t size, TextOut& out) {
  out.Put('"');
  for (size_t i = 0; i < size; ++i) PutEscaped(bytes[i], out);
  out.Put('"');
}

// Text of bytes or of UTF-16 units, up to its first 0 or `most` units.
template <typename Unit>
void PutQuotedText(const Unit* text, size_t most, TextOut& out) {
  out.Put('"');
  for (size_t i = 0; i < most && text[i] != 0; ++i) PutEscaped(text[i], out);
  out.Put('"');
}

void PutHexRun(const void* data, size_t size, TextOut& out) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) PutHexByte(bytes[i], out);
}

void PutTime(uint64_t ns, TextOut& out) {
  out.PutUnsigned(ns / kNsPerUs);
  const auto fraction = static_cast<uint32_t>(ns % kNsPerUs);
  const char digits[4] = {'.', static_cast<char>('0' + fraction / 100),
                          static_cast<char>('0' + fraction / 10 % 10),
                          static_cast<char>('0' + fraction % 10)};
  out.Put(digits, sizeof digits);
}

void PutOnOff(bool on, TextOut& out) { out.Put(on ? " on" : " off"); }

// " BAUD HH HH ...", and " of N" when fewer than asked moved.
void PutBytes(const SessionEvent& event, TextOut& out) {
  out.Put(' ');
  out.PutUnsigned(event.baud);
  for (uint32_t i = 0; i < event.count; ++i) {
    out.Put(' ');
    PutHexByte(event.bytes[i], out);
  }
  if (event.count < event.asked) {
    out.Put(" of ");
    out.PutUnsigned(event.asked);
  }
  if (event.kind == SessionEventKind::kRx && event.waited_ns > 0) {
    out.Put(" after ");
    PutTime(event.waited_ns, out);
  }
}

void PutRegister(const SessionEvent& event, TextOut& out) {
  char text[64];
  DescribeRegisterWrite(event.base, event.offset, event.width, event.value, text, sizeof text);
  out.Put(' ');
  out.Put(text);
  char lines[64];
  LinesWritten(event.base, event.offset, event.value, lines, sizeof lines);
  if (lines[0] != 0) {
    out.Put(' ');
    out.Put(lines);
  }
}

void PutRegistry(const SessionEvent& event, TextOut& out) {
  out.Put(' ');
  WriteWord(event.text, std::strlen(event.text), out);
  out.Put(' ');
  WriteWord(event.name, std::strlen(event.name), out);
  const SessionRegistryValue& value = event.registry;
  if (value.result != RegistryResult::kOk) {
    out.Put(value.result == RegistryResult::kMoreData ? " too-long" : " none");
  } else if (value.is_text) {
    out.Put(' ');
    PutQuotedText(value.text, SIZE_MAX, out);
  } else {
    out.Put(' ');
    out.PutUnsigned(value.dword);
  }
}

}  // namespace

void TextOut::Put(const char* text) { Put(text, std::strlen(text)); }

void TextOut::PutUnsigned(uint64_t value) {
  char digits[20];
  size_t n = 0;
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Put(digits + sizeof digits - n, n);
}

void TextOut::PutSigned(int64_t value) {
  if (value < 0) {
    Put('-');
    PutUnsigned(0 - static_cast<uint64_t>(value));
  } else {
    PutUnsigned(static_cast<uint64_t>(value));
  }
}

const char* SessionEventName(SessionEventKind kind) {
  for (const KindName& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "?";
}

bool FindSessionEventKind(const char* name, SessionEventKind* kind) {
  for (const KindName& entry : kKindNames) {
    if (std::strcmp(entry.name, name) == 0) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

void WriteWord(const char* text, size_t size, TextOut& out) {
  bool bare = size > 0;
  for (size_t i = 0; i < size && bare; ++i) bare = IsWordCharacter(text[i]);
  if (bare) {
    out.Put(text, size);
    return;
  }
  PutQuotedBytes(reinterpret_cast<const uint8_t*>(text), size, out);
}

void WriteCallValues(const CallRecord& call, TextOut& out) {
  for (uint32_t i = 0; i < call.value_count; ++i) {
    const CallValue& value = call.values[i];
    if (value.kind != CallValueKind::kInteger && value.data == nullptr) continue;
    out.Put(' ');
    out.Put(value.name);
    out.Put('=');
    switch (value.kind) {
      case CallValueKind::kInteger:
        out.PutSigned(value.integer);
        break;
      case CallValueKind::kText:
        PutQuotedText(static_cast<const uint8_t*>(value.data), value.size, out);
        break;
      case CallValueKind::kWideText:
        PutQuotedText(static_cast<const uint16_t*>(value.data), value.size, out);
        break;
      case CallValueKind::kBytes:
        out.Put("hex:");
        PutHexRun(value.data, value.size, out);
        break;
      case CallValueKind::kByteText:
        PutQuotedBytes(static_cast<const uint8_t*>(value.data), value.size, out);
        break;
    }
  }
}

void WriteSessionLine(const SessionEvent& event, uint64_t origin_ns, TextOut& out) {
  PutTime(event.time_ns >= origin_ns ? event.time_ns - origin_ns : 0, out);
  out.Put(' ');
  if (event.kind == SessionEventKind::kFact) {
    out.Put(event.name);
    out.Put(' ');
    WriteWord(event.text, std::strlen(event.text), out);
    out.Put('\n');
    return;
  }
  out.Put(SessionEventName(event.kind));
  switch (event.kind) {
    case SessionEventKind::kCall:
    case SessionEventKind::kReturn:
      out.Put(' ');
      out.Put(event.call->name);
      if (event.kind == SessionEventKind::kReturn) {
        out.Put(' ');
        out.PutSigned(event.call->result);
      }
      WriteCallValues(*event.call, out);
      break;
    case SessionEventKind::kOpen:
      out.Put(' ');
      WriteWord(event.text, std::strlen(event.text), out);
      out.Put(event.on ? " ok" : " failed");
      break;
    case SessionEventKind::kSpeed:
    case SessionEventKind::kLost:
      out.Put(' ');
      out.PutUnsigned(event.kind == SessionEventKind::kSpeed ? event.baud : event.count);
      break;
    case SessionEventKind::kTx:
    case SessionEventKind::kRx:
      PutBytes(event, out);
      break;
    case SessionEventKind::kRts:
    case SessionEventKind::kCts:
      PutOnOff(event.on, out);
      break;
    case SessionEventKind::kRegister:
      PutRegister(event, out);
      break;
    case SessionEventKind::kRegistry:
      PutRegistry(event, out);
      break;
    case SessionEventKind::kFact:
    case SessionEventKind::kClose:
    case SessionEventKind::kPurge:
    case SessionEventKind::kReadBegins:
      break;
  }
  out.Put('\n');
}

}  // namespace vyn::platform

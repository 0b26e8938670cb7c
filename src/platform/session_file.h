// A session file read back (docs/sessions.md), for a replay and for people:
// its facts and its events, each with the line it came from. The reader
// takes only what the format allows; anything else is an error that names
// the file and line, so that a truncated or garbled file is refused rather
// than half replayed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session_events.h"

namespace vyn::platform {

// Session files may hold firmware images; far beyond any session's size.
inline constexpr size_t kSessionFileLimit = size_t{512} << 20;

struct RecordedValue {
  enum class Kind : uint8_t { kNumber, kText, kBytes };
  std::string name;
  Kind kind = Kind::kNumber;
  int64_t number = 0;
  std::string bytes;  // kText and kBytes, decoded
};

struct RecordedEvent {
  int line = 0;
  uint64_t time_ns = 0;
  SessionEventKind kind = SessionEventKind::kFact;
  // fact: its name; call, return: the export; registry: the value's name.
  std::string name;
  // fact: its value; open: the port; registry: the key; reg: the register
  // write as named ("gpio_control.CLEARDATAOUT=0x00080000").
  std::string text;
  std::string lines;                  // reg: the engine's lines it sets or clears, "trigger"
  bool on = false;                    // rts, cts; open: it opened
  uint32_t baud = 0;                  // tx, rx, speed
  std::vector<uint8_t> bytes;         // tx, rx
  uint32_t asked = 0;                 // tx, rx
  uint64_t waited_ns = 0;             // rx: how long the read waited
  uint64_t count = 0;                 // lost
  int32_t result = 0;                 // return
  std::vector<RecordedValue> values;  // call, return
  std::string values_text;            // them as written: " name=value" each
  // registry: whether the value was found, and what it held.
  RegistryResult registry = RegistryResult::kNotFound;
  bool registry_is_text = false;
  uint32_t registry_dword = 0;
  std::string registry_text;  // UTF-8
};

struct RecordedSession {
  std::string origin;  // the file, for messages
  std::vector<std::pair<std::string, std::string>> facts;
  std::vector<RecordedEvent> events;

  // The fact's value, or "" when the session does not say.
  std::string Fact(std::string_view name) const;
};

// Reads session text. False with `error` set ("ORIGIN:LINE: ...") at the
// first line that cannot be used; a last line without its newline is cut
// short.
bool ParseSession(std::string_view text, const std::string& origin, RecordedSession* session,
                  std::string* error);
// Reads one event line (no newline); false with `problem` set.
bool ParseSessionLine(std::string_view line, RecordedEvent* event, std::string* problem);
// Reads a session file (a regular file of at most kSessionFileLimit bytes).
bool LoadSessionFile(const std::string& path, RecordedSession* session, std::string* error);

}  // namespace vyn::platform

// The text of a session file: one event a line, "TIME KIND FIELDS...", the
// time in microseconds with three decimals since the session began, bytes in
// hexadecimal (docs/sessions.md). Written through a TextOut, so that the
// recording formats straight into its buffer, without the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/session_events.h"

namespace vyn::platform {

inline constexpr int kSessionFormatVersion = 1;

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Put(const char* text, size_t size) = 0;
  void Put(const char* text);
  void Put(char c) { Put(&c, 1); }
  void PutUnsigned(uint64_t value);
  void PutSigned(int64_t value);
};

// Counts what would be written.
class CountingOut final : public TextOut {
 public:
  void Put(const char* text, size_t size) override {
    static_cast<void>(text);
    size_ += size;
  }
  using TextOut::Put;
  size_t size() const { return size_; }

 private:
  size_t size_ = 0;
};

// Collects it, for the tools.
class StringOut final : public TextOut {
 public:
  void Put(const char* text, size_t size) override { text_.append(text, size); }
  using TextOut::Put;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Writes `event` as one line, newline included, its time counted from
// `origin_ns`.
void WriteSessionLine(const SessionEvent& event, uint64_t origin_ns, TextOut& out);

// The values of a call or a return as its line has them after the result:
// " name=value" each (nothing when there are none).
void WriteCallValues(const CallRecord& call, TextOut& out);

// A word as the file writes it: bare when it has only letters, digits and
// "._:/+-", quoted otherwise ("\"", "\\" and "\xHH" escaped).
void WriteWord(const char* text, size_t size, TextOut& out);

}  // namespace vyn::platform

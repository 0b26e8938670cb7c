// Messages on the debugger output. Every message the driver prints is one
// whole line, "\r\n" included, formatted into a fixed buffer.
#pragma once

namespace vyn {

// The longest line a message can produce; longer ones are cut.
inline constexpr int kDebugMessageBytes = 256;

void DebugMessage(const char* text);
void DebugMessagef(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vyn

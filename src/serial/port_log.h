// The port log: one text line per transfer, "send:" or "recv:" and the bytes
// in hexadecimal, to the file "\VynPortLog.txt" (mode 1) or the debugger
// output (mode 2). Any other non-zero mode formats the line and drops it.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr int32_t kPortLogOff = 0;
inline constexpr int32_t kPortLogFile = 1;
inline constexpr int32_t kPortLogDebugger = 2;

inline constexpr const char* kPortLogFileName = "\\VynPortLog.txt";

// A line is built in a buffer of this many characters.
inline constexpr uint32_t kPortLogLineChars = 1024;
// The most bytes one line holds: 5 + 3 x 339 - 1 + 2 characters and the
// terminator fill the buffer. Longer transfers continue on further lines.
inline constexpr uint32_t kPortLogBytesPerLine = 339;

bool SetPortLogMode(int32_t mode);
int32_t GetPortLogMode();

// Appends "%02X " for each byte to the line of `length` characters, then
// removes the trailing blank; returns the new length.
uint32_t PortLogFormatBytes(const uint8_t* bytes, uint32_t count, char* line, uint32_t length);
// Appends the line to the port log file; a file that cannot be opened loses
// the line.
void PortLogWriteLine(const char* line);

// Logs one transfer when the port log is on.
void PortLogSend(const uint8_t* bytes, uint32_t count);
void PortLogReceive(const uint8_t* bytes, uint32_t count);

}  // namespace vyn

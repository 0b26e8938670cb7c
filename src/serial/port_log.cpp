#include "serial/port_log.h"

#include <atomic>
#include <cstring>

#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The mode may be set from any thread while another one transfers.
std::atomic_ref<int32_t> PortLogMode() { return std::atomic_ref(g_state.PortLogMode); }

// Formats the bytes as lines of at most kPortLogBytesPerLine and hands each to
// the log's destination.
void LogTransfer(const char* prefix, const uint8_t* bytes, uint32_t count) {
  const int32_t mode = PortLogMode().load(std::memory_order_relaxed);
  if (mode == kPortLogOff) return;
  uint32_t done = 0;
  do {
    const uint32_t chunk =
        count - done < kPortLogBytesPerLine ? count - done : kPortLogBytesPerLine;
    char line[kPortLogLineChars];
    uint32_t length = static_cast<uint32_t>(std::strlen(prefix));
    std::memcpy(line, prefix, length);
    length = PortLogFormatBytes(bytes + done, chunk, line, length);
    line[length++] = '\r';
    line[length++] = '\n';
    line[length] = '\0';
    if (mode == kPortLogFile) {
      PortLogWriteLine(line);
    } else if (mode == kPortLogDebugger) {
      os::DebugPrint(line);
    }
    done += chunk;
  } while (done < count);
}

}  // namespace

bool SetPortLogMode(int32_t mode) {
  PortLogMode().store(mode, std::memory_order_relaxed);
  return true;
}

int32_t GetPortLogMode() { return PortLogMode().load(std::memory_order_relaxed); }

uint32_t PortLogFormatBytes(const uint8_t* bytes, uint32_t count, char* line, uint32_t length) {
  for (uint32_t i = 0; i < count; ++i) {
    line[length++] = kHexDigits[bytes[i] >> 4];
    line[length++] = kHexDigits[bytes[i] & 0x0F];
    line[length++] = ' ';
  }
  if (count > 0) --length;
  return length;
}

void PortLogWriteLine(const char* line) {
  const os::Handle file = os::FileOpenAlways(kPortLogFileName);
  if (file == os::kInvalidHandle) return;
  os::FileSeekToEnd(file);
  // The line is already 8-bit text; the conversion to the file's code page
  // is the identity for the characters a log line holds.
  const auto length = static_cast<uint32_t>(std::strlen(line));
  uint32_t written = 0;
  os::FileWrite(file, reinterpret_cast<const uint8_t*>(line), length, &written);
  os::FileClose(file);
}

void PortLogSend(const uint8_t* bytes, uint32_t count) { LogTransfer("send:", bytes, count); }

void PortLogReceive(const uint8_t* bytes, uint32_t count) { LogTransfer("recv:", bytes, count); }

}  // namespace vyn

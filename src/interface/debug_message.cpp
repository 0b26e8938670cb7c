/*
 * Sends text to os::DebugPrint, either as given or first formatted on the stack, where vsnprintf
 * keeps 255 characters plus the terminator.
 */
#include "interface/debug_message.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os.h"

namespace vyn {

void DebugMessage(const char* text) { os::DebugPrint(text); }

void DebugMessagef(const char* format, ...) {
  char line[kDebugMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  os::DebugPrint(line);
}

}  // namespace vyn

// Why a resource failed, as a backend tells the people at the other end. The
// driver sees a failure only as its result and an error number, as on the
// terminal; a backend that knows more (the host: which path, the system's
// reason, what it found by looking) notes it, and a tool shows it through the
// diagnostics face (diagnostics.h) instead of only the driver's "changing
// baudrate failed".
#pragma once

#include <cstdint>
#include <string>

namespace vyn::platform {

// What failed; the tool chooses its hint from this and the error.
enum class FailedStep {
  kPortSetting,    // no serial.COMn names the port's device
  kPortOpen,       // open(), the exclusive lock, the raw line settings
  kLineSettings,   // a speed or framing change
  kModemLines,     // an RTS change or a CTS read
  kWindowFile,     // a register or shared-RAM window file in memory.folder
  kLibraryLoad,    // dlopen() of a library a setting names
  kTerminalOwner,  // another library instance drives the terminal's windows
  kLineHungUp,     // the line hung up: the device went away, the far end closed
  kNoReply,        // bytes went out on the port and not one came back
};

struct FailureNote {
  FailedStep step;
  std::string path;    // the device, file, folder or setting concerned
  int error = 0;       // the errno value; 0 when `detail` says it all
  std::string detail;  // the system's text (strerror, dlerror) and what was found
  std::string hint;    // what the backend found to suggest by looking; may be empty
  uint32_t count = 1;  // how many times it happened
};

}  // namespace vyn::platform

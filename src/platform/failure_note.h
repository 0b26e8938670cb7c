// Why a resource failed, as a backend tells the people at the other end. The
// driver sees a failure only as its result and an error number, as on the
// terminal; a backend that knows more (the host: which path, the system's
// reason) notes it, and a tool shows it through the diagnostics face
// (diagnostics.h) instead of only the driver's "changing baudrate failed".
#pragma once

#include <string>

namespace vyn::platform {

// What failed; the tool chooses its hint from this and the error.
enum class FailedStep {
  kPortSetting,   // no serial.COMn names the port's device
  kPortOpen,      // open(), the exclusive lock, the raw line settings
  kLineSettings,  // a speed or framing change
  kModemLines,    // an RTS change or a CTS read
  kWindowFile,    // a register or shared-RAM window file in memory.folder
  kLibraryLoad,   // dlopen() of a library a setting names
};

struct FailureNote {
  FailedStep step;
  std::string path;    // the device, file or setting concerned
  int error = 0;       // the errno value; 0 when `detail` says it all
  std::string detail;  // the system's text (strerror, dlerror)
};

}  // namespace vyn::platform

// Why a host resource failed, for the people at the other end. The driver
// sees a failure only as its result and an error number, as on the terminal,
// and its exports keep their results; the host backend also notes what it
// tried, on which path, and the system's reason, so that a tool running on
// the host can tell the user the cause ("cannot open /dev/ttyUSB0:
// Permission denied") instead of only the driver's "changing baudrate
// failed". Notes are few (the first of each kind) and kept for the process.
#pragma once

#include <string>
#include <vector>

namespace vyn::platform::host {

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

// Records a failure, unless one of the same step, path and error is there.
void NoteFailure(FailedStep step, const std::string& path, int error,
                 const std::string& detail = "");
std::vector<FailureNote> FailureNotes();
void ClearFailureNotes();

}  // namespace vyn::platform::host

// Why a host resource failed, for the people at the other end. The driver
// sees a failure only as its result and an error number, as on the terminal,
// and its exports keep their results; the host backend also notes what it
// tried, on which path, and the system's reason, so that a tool running on
// the host can tell the user the cause ("cannot open /dev/ttyUSB0:
// Permission denied") instead of only the driver's "changing baudrate
// failed". Notes are few (the first of each kind, at most kMostNotes) and
// kept for the process; a repeat of a note only counts up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyn::platform::host {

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

// Enough for every kind of failure on a few paths; the rest repeat them.
inline constexpr size_t kMostNotes = 16;

// Records a failure, unless one of the same step, path and error is there
// (which then counts up). `detail` empty: the system's text for `error`.
void NoteFailure(FailedStep step, const std::string& path, int error,
                 const std::string& detail = "", const std::string& hint = "");
std::vector<FailureNote> FailureNotes();
void ClearFailureNotes();

}  // namespace vyn::platform::host

// What a backend can find out about a serial device without talking through
// it: whether it is there and what it is, who may open it, which other
// processes hold it open, and whether a modem manager may be probing it. The
// tools show it ('vynhw doctor') and decide by it (a pseudo-terminal has no
// modem lines; a device that went away is back). A backend that cannot look
// reports the kind as unknown.
#pragma once

#include <string>
#include <vector>

namespace vyn::platform {

enum class DeviceKind {
  kUnknown,         // the backend cannot tell
  kMissing,         // nothing at the path
  kNotADevice,      // a regular file, a folder, ...
  kPseudoTerminal,  // /dev/pts/N: no modem lines
  kUsbAdapter,      // a USB serial converter (ttyUSB)
  kUsbModem,        // a USB modem-class port (ttyACM)
  kSerialPort,      // a UART of the machine (ttyS, ttyAMA, ...)
  kOtherDevice,     // a character device of another kind
};

struct DeviceFacts {
  DeviceKind kind = DeviceKind::kUnknown;
  std::string real_path;    // links resolved
  std::string stable_name;  // a name that survives re-enumeration (/dev/serial/by-id), or empty
  bool accessible = false;  // this process may open it for reading and writing
  std::string access;       // "crw-rw---- root:dialout; you are alice, in alice sudo"
  std::string access_fix;   // what would give access; empty when none is known or needed
  std::vector<std::string> holders;  // other processes holding it open: "process 1234 (cat)"
  bool modem_manager = false;        // a modem manager runs and may probe this device
  std::string modem_manager_fix;     // how to keep it away
};

// "a pseudo-terminal", "a USB serial adapter", ...
const char* DeviceKindText(DeviceKind kind);
// Whether a device is there to be opened: present, a device, open to this
// process.
inline bool DeviceReady(const DeviceFacts& device) {
  return device.accessible && device.kind != DeviceKind::kMissing &&
         device.kind != DeviceKind::kNotADevice;
}

}  // namespace vyn::platform

// What can be found out about a serial device without talking through it:
// whether it is there and what it is, who may open it, which other processes
// hold it open, and whether ModemManager may be probing it. The failure notes
// take their hints from it, and 'vynhw doctor' shows it. Everything here
// reads /dev, /sys and /proc and the user database only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vyn::platform::host {

enum class DeviceKind {
  kMissing,         // nothing at the path
  kNotADevice,      // a regular file, a folder, ...
  kPseudoTerminal,  // /dev/pts/N: no modem lines
  kUsbAdapter,      // a USB serial converter (ttyUSB)
  kUsbModem,        // a USB modem-class port (ttyACM, cdc_acm)
  kSerialPort,      // a UART of the machine (ttyS, ttyAMA, ...)
  kOtherDevice,     // a character device of another kind
};

struct DeviceFacts {
  DeviceKind kind = DeviceKind::kMissing;
  std::string real_path;  // symbolic links resolved
  std::string by_id;      // its name in /dev/serial/by-id, or empty
  uid_t owner_id = 0;
  gid_t group_id = 0;
  std::string owner;  // user and group names (numbers when unknown)
  std::string group;
  mode_t mode = 0;
  bool accessible = false;  // this process may open it for reading and writing
};

DeviceFacts LookAtDevice(const std::string& path);

// "a pseudo-terminal", "a USB serial adapter", ...
const char* DeviceKindText(DeviceKind kind);
// "crw-rw----"
std::string ModeText(mode_t mode);

// The user this process runs as and the groups it has now.
struct UserGroups {
  std::string user;
  std::vector<std::string> groups;        // of this process
  std::vector<std::string> login_groups;  // the user database's, for the next login
};
UserGroups CurrentUser();

// "crw------- root:root; you are alice, in alice sudo"
std::string PermissionText(const DeviceFacts& device, const UserGroups& user);
// What would give `user` access to `device`: joining the group that owns it,
// logging in again, or a udev rule where its group may not use it either.
std::string PermissionHint(const DeviceFacts& device, const UserGroups& user);

struct Holder {
  pid_t pid = 0;
  std::string command;  // from /proc/PID/comm
};
// Other processes that hold the device open, as fuser finds them (without
// root only the user's own processes can be seen).
std::vector<Holder> OtherHolders(const std::string& path);
// The command name of a process, from /proc/PID/comm; empty when unknown.
std::string ProcessCommand(pid_t pid);
// "process 1234 (cat), process 99 (minicom)"
std::string HoldersText(const std::vector<Holder>& holders);

// Whether a process named ModemManager runs.
bool ModemManagerRunning();
// ModemManager probes new USB serial ports with AT commands; this udev rule
// keeps it away from `device`.
std::string ModemManagerHint(const DeviceFacts& device);

}  // namespace vyn::platform::host

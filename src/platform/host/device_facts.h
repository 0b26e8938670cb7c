// What the host finds out about a serial device without talking through it
// (platform/device_facts.h), from /dev, /sys, /proc and the user database:
// its kind and stable name, who may open it and what would let the user in,
// which other processes hold it open, and whether ModemManager runs. The
// failure notes take their hints from it, and the diagnostics face hands it
// to the tools.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/device_facts.h"

namespace vyn::platform::host {

using platform::DeviceFacts;
using platform::DeviceKind;

DeviceFacts LookAtDevice(const std::string& path);

// Who owns a device and who asks for it, as far as the hint needs them.
struct Ownership {
  std::string path;  // the device, for a udev rule's match
  std::string owner;
  std::string group;
  mode_t mode = 0;
  // A pseudo-terminal's slave: devpts makes it, owned by whoever opened its
  // master, and no udev rule reaches it.
  bool pseudo_terminal = false;
};

// Who owns the file or device at `path`; empty names when it is not there.
Ownership OwnershipOf(const std::string& path);

// The user this process runs as and the groups it has now.
struct UserGroups {
  std::string user;
  std::vector<std::string> groups;        // of this process
  std::vector<std::string> login_groups;  // the user database's, for the next login
};
UserGroups CurrentUser();

// "crw------- root:root; you are alice, in alice sudo"
std::string PermissionText(const Ownership& device, const UserGroups& user);
// What would give `user` access to `device`: joining the group that owns it,
// logging in again, or where its group may not use it either, a udev rule
// (for a pseudo-terminal, the program that made it run as `user`).
// `serial_group` is the group serial devices belong to here (dialout, uucp).
std::string PermissionHint(const Ownership& device, const UserGroups& user,
                           const std::string& serial_group);

// Whether ModemManager may probe a device, and how to keep it away: it runs
// (a process of that name among `processes`), the device is a USB port, and
// udev does not already tell it to leave the device alone
// (ID_MM_DEVICE_IGNORE=1 among `udev_properties`). Empty when it is not in
// the way. `udev_match` is a udev rule's match of the device.
std::string ModemManagerHint(DeviceKind kind, const std::vector<std::string>& processes,
                             const std::vector<std::string>& udev_properties,
                             const std::string& udev_match);
// The command names of the running processes, from /proc.
std::vector<std::string> ProcessNames();
// The properties udev holds for a character device ("ID_MM_DEVICE_IGNORE=1"),
// from the database in `folder`; empty when it holds none.
inline constexpr const char* kUdevDatabase = "/run/udev/data";
std::vector<std::string> UdevProperties(dev_t device, const std::string& folder = kUdevDatabase);

// "crw-rw----"
std::string ModeText(mode_t mode);

struct Holder {
  pid_t pid = 0;
  std::string command;  // from /proc/PID/comm
};
// Other processes that hold the device open, as fuser finds them (without
// root only the user's own processes can be seen), but for the far end of a
// pseudo-terminal: the process that holds its master plays the device.
std::vector<Holder> OtherHolders(const std::string& path);
// "process 1234 (cat)"
std::string HolderText(const Holder& holder);
// "process 1234 (cat), process 99 (minicom)"
std::string HoldersText(const std::vector<Holder>& holders);
// The command name of a process, from /proc/PID/comm; empty when unknown.
std::string ProcessCommand(pid_t pid);

}  // namespace vyn::platform::host

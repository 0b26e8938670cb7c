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
// logging in again, or a udev rule where its group may not use it either.
// `serial_group` is the group serial devices belong to here (dialout, uucp).
std::string PermissionHint(const Ownership& device, const UserGroups& user,
                           const std::string& serial_group);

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

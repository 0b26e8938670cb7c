/*
 * Works out what a serial device is and what stands in the way of using it, by reading file
 * status, /sys, /proc, the udev database and the user database instead of opening the device.
 * LookAtDevice drives the rest: it classifies the path, stops early for anything but a character
 * device, then gathers permissions, holders and ModemManager's state. Findings are passed on as
 * plain structs and lists, from which separate functions build the texts and hints. Lookups that
 * fail turn into empty values, numeric ids or -1, and nothing is kept between calls, so each
 * answer is a snapshot.
 */
#include "platform/host/device_facts.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/text.h"

namespace vyn::platform::host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kByIdFolder = "/dev/serial/by-id";
constexpr const char* kModemManager = "ModemManager";
constexpr const char* kRulesFile = "/etc/udev/rules.d/99-vynhw.rules";
// Unix98 pseudo-terminal slaves have these majors.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
// Groups that own serial devices: Debian's, then other systems'.
constexpr const char* kSerialGroups[] = {"dialout", "uucp"};
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
// Size of the buffers in CurrentUser; a list that does not fit makes the system call report
// failure instead of a shortened list.
constexpr size_t kMostGroups = 256;

// Empty when the file cannot be opened, which callers take to mean that the attribute or process
// is not there.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// getpwuid returns storage that a later lookup may overwrite, so the name is copied out at once.
// An id without an entry is shown as its number.
std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The device's folder in /sys (its tty's "device" link), or empty.
fs::path SysDevice(dev_t device) {
  std::error_code ignored;
  const fs::path link = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                        std::to_string(minor(device)) + "/device";
  // canonical returns an empty path on error, for instance for a device without a "device" link;
  // KindOf and UdevMatch both test for that.
  return fs::canonical(link, ignored);
}

// The name of what a link points to: in /sys, "subsystem" and "driver" are links whose target's
// last component is the name wanted.
std::string LinkName(const fs::path& link) {
  std::error_code ignored;
  return fs::canonical(link, ignored).filename().string();
}

DeviceKind KindOf(const struct stat& status) {
  if (!S_ISCHR(status.st_mode)) return DeviceKind::kNotADevice;
  const unsigned device_major = major(status.st_rdev);
  // Tested before /sys is consulted, because a pseudo-terminal has no hardware behind it and would
  // otherwise end up as kOtherDevice.
  if (device_major >= kFirstPtyMajor && device_major <= kLastPtyMajor) {
    return DeviceKind::kPseudoTerminal;
  }
  const fs::path device = SysDevice(status.st_rdev);
  if (device.empty()) return DeviceKind::kOtherDevice;
  const std::string subsystem = LinkName(device / "subsystem");
  if (subsystem == "usb-serial") return DeviceKind::kUsbAdapter;
  // Some ports hang directly on a USB interface instead of a usb-serial port; there the bound
  // driver tells a modem-class port (cdc_acm) from an adapter.
  if (subsystem == "usb") {
    return LinkName(device / "driver") == "cdc_acm" ? DeviceKind::kUsbModem
                                                    : DeviceKind::kUsbAdapter;
  }
  return DeviceKind::kSerialPort;
}

std::string ByIdName(const struct stat& status) {
  std::error_code code;
  for (fs::directory_iterator it(kByIdFolder, code), end; !code && it != end; it.increment(code)) {
    struct stat target {};
    // stat follows the link, so the comparison is between device numbers and holds however the
    // caller spelled the path.
    if (stat(it->path().c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
        target.st_rdev == status.st_rdev) {
      return it->path().string();
    }
  }
  return "";
}

// The udev match of a device: its USB vendor and product where it has them,
// else its kernel name.
std::string UdevMatch(const std::string& real_path) {
  struct stat status {};
  if (stat(real_path.c_str(), &status) == 0) {
    // Climbs from the tty's device folder towards the root until one folder has both files. A
    // tty's own folder is usually an interface or port, and the ids sit on the USB device above
    // it. An empty SysDevice skips the loop and leaves the kernel name.
    for (fs::path at = SysDevice(status.st_rdev); !at.empty() && at != at.root_path();
         at = at.parent_path()) {
      const std::string vendor = FirstLine(at / "idVendor");
      const std::string product = FirstLine(at / "idProduct");
      if (!vendor.empty() && !product.empty()) {
        return "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product + "\"";
      }
    }
  }
  return "KERNEL==\"" + fs::path(real_path).filename().string() + "\"";
}

// The first candidate that exists in the group database; with neither there, "dialout" still gives
// the hint a name to print.
std::string SerialGroup() {
  for (const char* name : kSerialGroups) {
    if (getgrnam(name) != nullptr) return name;
  }
  return kSerialGroups[0];
}

// The pseudo-terminal master, /dev/ptmx (or /dev/pts/ptmx, the same device).
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
constexpr unsigned kMinorsPerMajor = 256;

// The number N of /dev/pts/N, or -1 for a device that is no pty slave.
long PtyIndex(dev_t device) {
  const unsigned device_major = major(device);
  if (device_major < kFirstPtyMajor || device_major > kLastPtyMajor) return -1;
  // Each major covers 256 slaves: major 136, minor 3 is /dev/pts/3, and major 137, minor 4 is (137
  // - 136) * 256 + 4 = 260.
  return static_cast<long>((device_major - kFirstPtyMajor) * kMinorsPerMajor + minor(device));
}

// The pty a master descriptor of a process serves, from its fdinfo; -1 when
// it cannot be told.
long MasterIndex(pid_t pid, const std::string& fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  constexpr std::string_view kIndex = "tty-index:";
  for (std::string line; std::getline(info, line);) {
    // strtol skips the blank after the colon, so "tty-index:" followed by a tab and 3 gives 3.
    if (line.compare(0, kIndex.size(), kIndex) == 0)
      return std::strtol(line.c_str() + kIndex.size(), nullptr, 10);
  }
  return -1;
}

// Every /proc/PID folder, as a process id.
template <typename Visit>
void ForEachProcess(Visit visit) {
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return;
  while (const dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only names that are digits to the end count: "1234" is visited, while "self" stops strtol at
    // its first letter and is passed over.
    if (*end == '\0' && pid > 0) visit(static_cast<pid_t>(pid));
  }
}

// The udev property that keeps ModemManager from probing a device, as
// ModemManager reads a boolean property.
constexpr const char* kIgnoredByModemManager[] = {"ID_MM_DEVICE_IGNORE=1",
                                                  "ID_MM_DEVICE_IGNORE=true"};
// A property line of a udev database file: "E:KEY=VALUE".
constexpr std::string_view kUdevProperty = "E:";
}  // namespace

std::string ProcessCommand(pid_t pid) {
  return FirstLine("/proc/" + std::to_string(pid) + "/comm");
}

DeviceFacts LookAtDevice(const std::string& path) {
  DeviceFacts facts;
  facts.kind = DeviceKind::kMissing;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return facts;
  std::error_code ignored;
  facts.real_path = fs::canonical(path, ignored).string();
  facts.kind = KindOf(status);
  // A regular file or folder gets its kind and real path only; `accessible` stays false even if it
  // could be opened.
  if (!S_ISCHR(status.st_mode)) return facts;
  facts.stable_name = ByIdName(status);
  facts.accessible = access(path.c_str(), R_OK | W_OK) == 0;
  // The resolved path matters here: a udev rule that falls back to KERNEL== needs the kernel's
  // name, such as ttyUSB0, not that of a by-id link.
  const Ownership ownership = OwnershipOf(facts.real_path);
  const UserGroups user = CurrentUser();
  facts.access = PermissionText(ownership, user);
  if (!facts.accessible) facts.access_fix = PermissionHint(ownership, user, SerialGroup());
  for (const Holder& holder : OtherHolders(path)) facts.holders.push_back(HolderText(holder));
  facts.modem_manager_fix = ModemManagerHint(
      facts.kind, ProcessNames(), UdevProperties(status.st_rdev), UdevMatch(facts.real_path));
  // The hint doubles as the answer: it is empty exactly when ModemManager is not in the way.
  facts.modem_manager = !facts.modem_manager_fix.empty();
  return facts;
}

std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISREG(mode) ? "-" : "?";
  constexpr mode_t kBits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                              S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  constexpr char kLetters[] = "rwxrwxrwx";
  // Letters and bits run in parallel, so a character device with mode 0660 gives "crw-rw----", and
  // a mode of 0 gives "?---------".
  for (size_t i = 0; i < std::size(kBits); ++i) text += (mode & kBits[i]) ? kLetters[i] : '-';
  return text;
}

Ownership OwnershipOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {path, "", "", 0};
  return {path, UserName(status.st_uid), GroupName(status.st_gid), status.st_mode,
          S_ISCHR(status.st_mode) && PtyIndex(status.st_rdev) >= 0};
}

UserGroups CurrentUser() {
  UserGroups user;
  user.user = UserName(geteuid());
  gid_t groups[kMostGroups];
  const int count = getgroups(static_cast<int>(kMostGroups), groups);
  // The effective group goes in first because getgroups need not include it; the check in the loop
  // then keeps it from appearing twice. If getgroups fails, its -1 skips the loop and this group
  // stands alone.
  user.groups.push_back(GroupName(getegid()));
  for (int i = 0; i < count; ++i) {
    const std::string name = GroupName(groups[i]);
    if (!Contains(user.groups, name)) user.groups.push_back(name);
  }
  if (const passwd* entry = getpwuid(geteuid())) {
    gid_t login[kMostGroups];
    int login_count = static_cast<int>(kMostGroups);
    // Reads the user database, not the process, so a group joined since login shows up here but
    // not in `groups`. PermissionHint tells the two cases apart by that difference.
    if (getgrouplist(entry->pw_name, entry->pw_gid, login, &login_count) >= 0) {
      for (int i = 0; i < login_count; ++i) user.login_groups.push_back(GroupName(login[i]));
    }
  }
  return user;
}

std::string PermissionText(const Ownership& device, const UserGroups& user) {
  return ModeText(device.mode) + " " + device.owner + ":" + device.group + "; you are " +
         user.user + ", in " + Joined(user.groups, " ");
}

std::string PermissionHint(const Ownership& device, const UserGroups& user,
                           const std::string& serial_group) {
  // Both bits are required: 0660 passes, while 0640 or 0620 leaves the group short of reading and
  // writing, so joining it would not help and the later advice applies.
  if ((device.mode & kGroupReadWrite) == kGroupReadWrite) {
    // Already a member of a group that may read and write, so group membership is not the obstacle
    // and there is nothing to suggest.
    if (Contains(user.groups, device.group)) return "";
    if (Contains(user.login_groups, device.group)) {
      return "you joined " + device.group + " after logging in: log in again (or run 'newgrp " +
             device.group + "')";
    }
    return "join the group that owns it: sudo usermod -aG " + device.group +
           " \"$USER\", then log in again";
  }
  // Has to come before the udev advice, which would have no effect on a pseudo-terminal.
  if (device.pseudo_terminal) {
    return "a pseudo-terminal belongs to whoever opened its other end (" + device.owner +
           " here), and no udev rule reaches it: start the program that serves it "
           "(vynhw-engine, socat) as " +
           user.user + ", or lend this one for as long as it lives: sudo chown " + user.user + " " +
           device.path;
  }
  return "its group may not use it (" + ModeText(device.mode) + "): a udev rule can give it to " +
         serial_group + ", e.g. the line 'SUBSYSTEM==\"tty\", " + UdevMatch(device.path) +
         ", GROUP=\"" + serial_group + "\", MODE=\"0660\"' in " + kRulesFile +
         ", then sudo udevadm control --reload && sudo udevadm trigger";
}

std::string ModemManagerHint(DeviceKind kind, const std::vector<std::string>& processes,
                             const std::vector<std::string>& udev_properties,
                             const std::string& udev_match) {
  const bool usb = kind == DeviceKind::kUsbAdapter || kind == DeviceKind::kUsbModem;
  const bool ignored =
      std::any_of(udev_properties.begin(), udev_properties.end(), [](const std::string& property) {
        // Whole-string comparison: a property that is set to another value, such as
        // ID_MM_DEVICE_IGNORE=0, does not count as ignored.
        return std::find(std::begin(kIgnoredByModemManager), std::end(kIgnoredByModemManager),
                         property) != std::end(kIgnoredByModemManager);
      });
  // The process name is compared whole too; its 12 characters fit within the 15 that Linux keeps
  // in comm.
  if (!usb || ignored || !Contains(processes, kModemManager)) return "";
  return "ModemManager runs and probes new USB serial ports with AT commands; to keep it away, "
         "put 'ACTION==\"add|change\", SUBSYSTEM==\"tty\", " +
         udev_match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' in " + kRulesFile +
         ", then sudo udevadm control --reload && sudo udevadm trigger";
}

std::vector<std::string> ProcessNames() {
  std::vector<std::string> names;
  ForEachProcess([&](pid_t pid) { names.push_back(ProcessCommand(pid)); });
  return names;
}

std::vector<std::string> UdevProperties(dev_t device, const std::string& folder) {
  // udev names the file after type and numbers: character device 188:0 is read from "c188:0" in
  // the folder. A file that is not there gives no properties.
  std::ifstream data(folder + "/c" + std::to_string(major(device)) + ":" +
                     std::to_string(minor(device)));
  std::vector<std::string> properties;
  for (std::string line; std::getline(data, line);) {
    if (line.compare(0, kUdevProperty.size(), kUdevProperty) == 0)
      properties.push_back(line.substr(kUdevProperty.size()));
  }
  return properties;
}

std::vector<Holder> OtherHolders(const std::string& path) {
  std::vector<Holder> holders;
  struct stat device {};
  if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return holders;
  const long pty_index = PtyIndex(device.st_rdev);
  const pid_t self = getpid();
  ForEachProcess([&](pid_t pid) {
    if (pid == self) return;
    bool holds = false;
    bool far_end = false;
    std::error_code code;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // A process whose fd folder may not be read sets the error code, which ends the loop at once,
    // so it is not listed.
    for (fs::directory_iterator it(fds, code), end; !code && it != end; it.increment(code)) {
      struct stat target {};
      if (stat(it->path().c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) continue;
      // Compares device numbers, so a process that opened the device through another link is found
      // as well.
      holds = holds || target.st_rdev == device.st_rdev;
      // Every master shares the ptmx device number, so only the index in fdinfo tells which slave
      // it serves. The test for pty_index >= 0 keeps an index of -1 on both sides from counting as
      // a match.
      far_end = far_end || (pty_index >= 0 && target.st_rdev == makedev(kPtmxMajor, kPtmxMinor) &&
                            MasterIndex(pid, it->path().filename().string()) == pty_index);
    }
    // Decided after all descriptors are seen, since the master may be listed after the slave; a
    // process that has both is taken as the far end and left out.
    if (holds && !far_end) holders.push_back({pid, ProcessCommand(pid)});
  });
  return holders;
}

std::string HolderText(const Holder& holder) {
  return "process " + std::to_string(holder.pid) + " (" + holder.command + ")";
}

// An empty list gives an empty string.
std::string HoldersText(const std::vector<Holder>& holders) {
  std::string text;
  for (const Holder& holder : holders) text += (text.empty() ? "" : ", ") + HolderText(holder);
  return text;
}

}  // namespace vyn::platform::host

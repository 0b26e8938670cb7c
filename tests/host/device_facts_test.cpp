// What the host suggests when a user may not open the engine's device: the
// group that owns it when that group may use it, a new login when the user
// joined it since, and a udev rule when not even the group may (for a
// pseudo-terminal, which no rule reaches, its maker); and when ModemManager
// is in the way, from the processes that run and the device's udev
// properties, as this machine's or as a test lays them out.
#include "platform/host/device_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host_test.h"

namespace vyn::test {
namespace {

using platform::DeviceKind;
using platform::host::ModemManagerHint;
using platform::host::Ownership;
using platform::host::OwnershipOf;
using platform::host::PermissionHint;
using platform::host::PermissionText;
using platform::host::UdevProperties;
using platform::host::UserGroups;

// Checks that the host's advice on an unusable device follows from plain facts alone. The first
// two tests feed made-up ownership, group lists, process names and udev properties through tables
// of cases and compare the whole advice string, with an empty string meaning there is nothing to
// suggest. The last test, and the end of the first, turn to the real sources: a live
// pseudo-terminal, a udev entry written to a temporary folder and the machine's process list.
constexpr mode_t kDevice = S_IFCHR;

// One row of the table. `what` only labels a failure, and `hint` is the complete expected text, so
// any change of wording in the hint must be made here too. Rows that leave out the last value of
// `device` describe something other than a pseudo-terminal.
struct HintCase {
  const char* what;
  Ownership device;
  UserGroups user;
  std::string hint;
};

TEST(PermissionHintTest, LooksAtTheDeviceAndTheUsersGroups) {
  // The two group lists differ in time: the first is what the running session holds, the second
  // what the account has been given. They are equal for `alice`, while `joined` has dialout only
  // in the second, which is what leads to the advice to log in again.
  const UserGroups alice{"alice", {"alice", "sudo"}, {"alice", "sudo"}};
  const UserGroups joined{"alice", {"alice"}, {"alice", "dialout"}};
  // The group digit of the mode decides between joining and a udev rule: 0660 gives the group read
  // and write, so joining helps, while 0600 gives it nothing. For a pseudo-terminal, 0620 (write
  // only) and 0600 lead to the same advice, and the owner's name is filled into it.
  const HintCase cases[] = {
      {"its group may use it",
       {"/dev/ttyUSB0", "root", "dialout", kDevice | 0660},
       alice,
       "join the group that owns it: sudo usermod -aG dialout \"$USER\", then log in again"},
      {"the group of another system",
       {"/dev/ttyUSB0", "root", "uucp", kDevice | 0660},
       alice,
       "join the group that owns it: sudo usermod -aG uucp \"$USER\", then log in again"},
      {"joined since the login",
       {"/dev/ttyUSB0", "root", "dialout", kDevice | 0660},
       joined,
       "you joined dialout after logging in: log in again (or run 'newgrp dialout')"},
      {"root's alone: joining a group would not help",
       {"/dev/ttyUSB0", "root", "root", kDevice | 0600},
       alice,
       "its group may not use it (crw-------): a udev rule can give it to dialout, e.g. the line "
       "'SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"' in "
       "/etc/udev/rules.d/99-vynhw.rules, then sudo udevadm control --reload && sudo udevadm "
       "trigger"},
      {"already in the group", {"/dev/ttyUSB0", "root", "sudo", kDevice | 0660}, alice, ""},
      {"a pseudo-terminal another user made",
       {"/dev/pts/1", "root", "root", kDevice | 0600, true},
       alice,
       "a pseudo-terminal belongs to whoever opened its other end (root here), and no udev rule "
       "reaches it: start the program that serves it (vynhw-engine, socat) as alice, or lend "
       "this one for as long as it lives: sudo chown alice /dev/pts/1"},
      {"a pseudo-terminal as devpts makes them: its group may only write",
       {"/dev/pts/4", "bob", "tty", kDevice | 0620, true},
       alice,
       "a pseudo-terminal belongs to whoever opened its other end (bob here), and no udev rule "
       "reaches it: start the program that serves it (vynhw-engine, socat) as alice, or lend "
       "this one for as long as it lives: sudo chown alice /dev/pts/4"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the group a udev rule would hand the device to. It shows up only where
    // the device's own group is no use: the uucp row still names uucp, and the 0600 row names
    // dialout.
    EXPECT_EQ(PermissionHint(c.device, c.user, "dialout"), c.hint);
  }
  // S_IFCHR in the mode yields the leading 'c' and 0600 the rest, giving crw-------.
  EXPECT_EQ(PermissionText({"/dev/ttyUSB0", "root", "root", kDevice | 0600}, alice),
            "crw------- root:root; you are alice, in alice sudo");
  // The pair has to stay open during the check, because the slave's node under /dev/pts goes away
  // with its master. /dev/null is a character device as well, so the file type alone cannot set
  // the flag.
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  EXPECT_TRUE(OwnershipOf(pty.slave_path()).pseudo_terminal);
  EXPECT_FALSE(OwnershipOf("/dev/null").pseudo_terminal);
}

// `in_the_way` chooses between the full advice and an empty string; the other fields are the
// inputs that decide it.
struct ModemManagerCase {
  const char* what;
  DeviceKind kind;
  std::vector<std::string> processes;
  std::vector<std::string> udev_properties;
  bool in_the_way;
};

TEST(ModemManagerHintTest, ARunningModemManagerAndAUsbPortUdevDoesNotKeepFromIt) {
  const std::string match = "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"";
  const std::vector<std::string> running = {"systemd", "ModemManager", "bash"};
  // The hint needs three things at once: a USB kind of port, ModemManager among the processes, and
  // no udev property that keeps it away. Both "1" and "true" count as keeping it away, "0" does
  // not, and a port with no properties at all still gets the hint.
  const ModemManagerCase cases[] = {
      {"a USB adapter", DeviceKind::kUsbAdapter, running, {"ID_VENDOR=FTDI"}, true},
      {"a USB modem-class port", DeviceKind::kUsbModem, running, {}, true},
      {"kept away by udev", DeviceKind::kUsbAdapter, running, {"ID_MM_DEVICE_IGNORE=1"}, false},
      {"kept away, as a word", DeviceKind::kUsbModem, running, {"ID_MM_DEVICE_IGNORE=true"}, false},
      {"let at it again", DeviceKind::kUsbAdapter, running, {"ID_MM_DEVICE_IGNORE=0"}, true},
      {"not running", DeviceKind::kUsbAdapter, {"systemd", "bash"}, {}, false},
      {"a UART of the machine", DeviceKind::kSerialPort, running, {}, false},
      {"a pseudo-terminal", DeviceKind::kPseudoTerminal, running, {}, false},
  };
  for (const ModemManagerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // `match` is pasted unchanged into the suggested rule, between the SUBSYSTEM test and the ENV
    // assignment.
    EXPECT_EQ(ModemManagerHint(c.kind, c.processes, c.udev_properties, match),
              c.in_the_way
                  ? "ModemManager runs and probes new USB serial ports with AT commands; to keep "
                    "it away, put 'ACTION==\"add|change\", SUBSYSTEM==\"tty\", "
                    "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
                    "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' in /etc/udev/rules.d/99-vynhw.rules, then "
                    "sudo udevadm control --reload && sudo udevadm trigger"
                  : "");
  }
}

// What the detection reads: udev's database entry of the device ("c" and
// its numbers), and the names of the running processes.
TEST(ModemManagerHintTest, ReadsTheDevicesUdevEntryAndTheProcessNames) {
  TempFolder database;
  // The temporary stream closes at the end of this statement, so the entry is on disk before it is
  // read. Only the "E:" lines should come back, in file order and without their prefix; the "S:"
  // and "G:" lines are there to be skipped.
  std::ofstream(database.path() + "/c188:0") << "S:serial/by-id/usb-FTDI_FT232R-if00-port0\n"
                                                "E:ID_MM_DEVICE_IGNORE=1\n"
                                                "E:ID_VENDOR=FTDI\n"
                                                "G:systemd\n";
  EXPECT_EQ(UdevProperties(makedev(188, 0), database.path()),
            (std::vector<std::string>{"ID_MM_DEVICE_IGNORE=1", "ID_VENDOR=FTDI"}));
  // Minor 1 would be the file "c188:1", which does not exist, and that gives an empty list.
  EXPECT_TRUE(UdevProperties(makedev(188, 1), database.path()).empty()) << "no entry";
  const std::vector<std::string> names = platform::host::ProcessNames();
  // The test's own process is the one entry sure to be running, and its name is asked for so that
  // the test does not depend on what the binary is called.
  EXPECT_NE(std::find(names.begin(), names.end(), platform::host::ProcessCommand(getpid())),
            names.end());
}

}  // namespace
}  // namespace vyn::test

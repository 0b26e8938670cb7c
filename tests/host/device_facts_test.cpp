// What the host suggests when a user may not open the engine's device: the
// group that owns it when that group may use it, a new login when the user
// joined it since, and a udev rule when not even the group may.
#include "platform/host/device_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace vyn::test {
namespace {

using platform::host::Ownership;
using platform::host::PermissionHint;
using platform::host::PermissionText;
using platform::host::UserGroups;

constexpr mode_t kDevice = S_IFCHR;

struct HintCase {
  const char* what;
  Ownership device;
  UserGroups user;
  std::string hint;
};

TEST(PermissionHintTest, LooksAtTheDeviceAndTheUsersGroups) {
  const UserGroups alice{"alice", {"alice", "sudo"}, {"alice", "sudo"}};
  const UserGroups joined{"alice", {"alice"}, {"alice", "dialout"}};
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
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PermissionHint(c.device, c.user, "dialout"), c.hint);
  }
  EXPECT_EQ(PermissionText({"/dev/ttyUSB0", "root", "root", kDevice | 0600}, alice),
            "crw------- root:root; you are alice, in alice sudo");
}

}  // namespace
}  // namespace vyn::test

// Listening to posted window messages through the platform seam, the one way
// a program sees the driver's posts on either backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/system.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::WindowMessage;

// Adds a listener through the System interface, posts, removes it, posts
// again: only the first post is seen, field for field.
void ExpectListenerSeesPostsUntilRemoved(platform::System& system) {
  std::vector<WindowMessage> seen;
  const int id = system.AddMessageListener([&seen](const WindowMessage& m) { seen.push_back(m); });
  ASSERT_NE(id, 0);
  const uint32_t message = system.RegisterWindowMessage("WM_VYN_DOWNLOADFIRMWARE");
  EXPECT_TRUE(system.PostMessage(platform::kBroadcastWindow, message, 128, 0));
  system.RemoveMessageListener(id);
  EXPECT_TRUE(system.PostMessage(platform::kBroadcastWindow, message, 256, 0));

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, platform::kBroadcastWindow);
  EXPECT_EQ(seen[0].message, message);
  EXPECT_EQ(seen[0].wparam, 128u);
  EXPECT_EQ(seen[0].lparam, 0);
}

class MessageListenerTest : public SimTest {};

TEST_F(MessageListenerTest, SimulatedTerminalDeliversThroughTheSeam) {
  ExpectListenerSeesPostsUntilRemoved(*platform::Current().system);
  EXPECT_EQ(terminal().windows().posted().size(), 2u) << "both posts are recorded all the same";
}

TEST(HostMessageListener, HostDeliversThroughTheSeam) {
  platform::host::HostSystem host(platform::Settings::Parse(""));
  ExpectListenerSeesPostsUntilRemoved(host);
}

}  // namespace
}  // namespace vyn::test

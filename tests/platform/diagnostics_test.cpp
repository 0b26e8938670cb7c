// The diagnostics face on the simulated terminal: a stop request breaks the
// driver's exchanges off at the seam, whatever the backend, and its shield
// lets a download run to its end; a backend that knows no more than the
// driver's results has no failure notes.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include "VynHw.h"
#include "platform/os.h"
#include "sim/virtual_clock.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

// A revision read that meets no engine spends its attempts' time-outs; one
// whose exchanges fail at once spends almost nothing.
constexpr uint64_t kAtOnceNs = 20 * sim::kNsPerMs;

class StopRequestTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  }
  void TearDown() override {
    platform::ShieldFromStop(false);
    platform::ClearStopRequest();
    LifecycleTest::TearDown();
  }

  int32_t ReadRevision() {
    char revision[LscFirmwareVersionBufferSize] = {};
    return LSCHwFWGetFirmwareVersion(revision);
  }
};

TEST_F(StopRequestTest, EveryExchangeFailsAtOnceAndCtsReadsOn) {
  platform::RequestStop();
  EXPECT_TRUE(platform::StopRequested());
  const uint32_t packets = EnginePackets();
  const uint64_t start = now_ns();
  EXPECT_EQ(ReadRevision(), LscResultCommFailed);
  EXPECT_LT(now_ns() - start, kAtOnceNs);
  EXPECT_EQ(EnginePackets(), packets) << "nothing reached the engine";

  uint8_t byte = 0x55;
  uint32_t count = 7;
  EXPECT_FALSE(os::SerialRead(g_state.SerialPort, &byte, 1, &count));
  EXPECT_EQ(count, 0u);
  count = 7;
  EXPECT_FALSE(os::SerialWrite(g_state.SerialPort, &byte, 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(os::SerialSetRts(g_state.SerialPort, true));
  uint32_t status = 0;
  EXPECT_TRUE(os::SerialGetModemStatus(g_state.SerialPort, &status));
  EXPECT_EQ(status, platform::kModemCtsOn) << "so that no wait for CTS lasts";
  EXPECT_EQ(os::SerialOpen("COM3:"), platform::kInvalidHandle);

  platform::ClearStopRequest();
  EXPECT_EQ(ReadRevision(), LscResultSuccess) << "a request cleared no longer acts";
}

TEST_F(StopRequestTest, TheShieldLetsExchangesRunAndTheRequestActsOnceItIsOff) {
  platform::ShieldFromStop(true);
  platform::RequestStop();
  EXPECT_EQ(ReadRevision(), LscResultSuccess);
  platform::ShieldFromStop(false);
  EXPECT_TRUE(platform::StopRequested());
  EXPECT_EQ(ReadRevision(), LscResultCommFailed);
}

TEST_F(StopRequestTest, TheSimulatedTerminalNotesNoFailures) {
  terminal().DetachEngine();
  EXPECT_EQ(ReadRevision(), LscResultCommFailed);
  EXPECT_TRUE(platform::FailureNotes().empty());
}

}  // namespace
}  // namespace vyn::test

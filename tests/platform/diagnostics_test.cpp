// The diagnostics face on the simulated terminal: a stop request breaks the
// driver's exchanges off at the seam, whatever the backend, and its shield
// lets a download run to its end; a backend that knows no more than the
// driver's results has no failure notes.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include "VynHw.h"
#include "platform/os.h"
#include "serial/serial_timing.h"
#include "sim/terminal.h"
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

// After a stop request a wait on a clock that cannot move (the simulated
// clock at the end of its time) still ends, each sleep counted as taken; a
// clock that moves is left as it is.
TEST(StopRequest, AWaitEndsEvenWhenTheClockCannotMove) {
  struct Case {
    const char* what;
    uint64_t start_ns;
    uint64_t moved_ns;  // what the terminal's own clock moved
  };
  const Case kCases[] = {
      {"the clock at its end", sim::kForever, 0},
      {"a clock that moves", 0, 4 * sim::kNsPerMs},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::Scenario scenario;
    scenario.start_time_ns = c.start_ns;
    sim::Terminal terminal(scenario);
    terminal.Install();
    platform::RequestStop();
    const uint32_t start_tick = os::TickCount();
    const int64_t start_count = os::PerformanceCounter();
    os::Sleep(1);
    const int64_t moved = os::PerformanceCounter() - start_count;
    if (moved == os::PerformanceFrequency() / 1000) {  // else the wait below would never end
      PreciseWait(25);                                 // 2.5 ms: checks at 1, 2, 3 and 4 ms
    }
    EXPECT_EQ(moved, os::PerformanceFrequency() / 1000);
    EXPECT_EQ(os::TickCount() - start_tick, 4u);
    EXPECT_EQ(terminal.now_ns() - c.start_ns, c.moved_ns);
    platform::ClearStopRequest();
    platform::Install(nullptr);
  }
}

TEST_F(StopRequestTest, TheSimulatedTerminalNotesNoFailures) {
  terminal().DetachEngine();
  EXPECT_EQ(ReadRevision(), LscResultCommFailed);
  EXPECT_TRUE(platform::FailureNotes().empty());
}

}  // namespace
}  // namespace vyn::test

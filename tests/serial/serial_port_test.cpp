/*
 * Checks the serial port functions against a simulated terminal whose line records its settings,
 * timeouts, RTS changes and pending bytes. The fixture gives access to that line; the tests call
 * the Ser functions and compare the returned result, the driver state in g_state and what the line
 * recorded. Time is simulated, so waits are compared to the exact millisecond, and FaultPlan makes
 * a chosen platform call fail. The tests begin with a closed port, and those that need it open
 * call SerOpen first.
 */
#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include "interface/driver_state.h"
#include "platform/os.h"
#include "serial/serial_timing.h"
#include "support/fault_plan.h"
#include "support/scripted_peer.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::Call;
using sim::kNsPerMs;
using sim::kNsPerUs;
using sim::ModemLine;

class SerialPortTest : public SimTest {
 protected:
  sim::SerialLine& line() { return terminal().line(); }

  // The time of the last change of a modem line, or 0 when it never changed.
  uint64_t LastChange(ModemLine which, bool on) {
    uint64_t time = 0;
    // Later matches overwrite earlier ones, so the match nearest the end of the log wins. The log
    // keeps growing during a test, and a loop over several cases still gets its own newest change.
    for (const sim::LineChange& change : line().line_changes()) {
      if (change.line == which && change.on == on) time = change.time_ns;
    }
    return time;
  }
};

TEST_F(SerialPortTest, OpenSetsLineSettingsAndTimeouts) {
  ASSERT_TRUE(SerOpen());
  EXPECT_TRUE(line().is_open());
  EXPECT_EQ(line().settings().baud_rate, 9600u);
  EXPECT_EQ(line().settings().byte_size, 8);
  EXPECT_EQ(line().settings().parity, platform::Parity::kNone);
  EXPECT_EQ(line().settings().stop_bits, platform::StopBits::kOne);
  EXPECT_FALSE(line().settings().parity_check);
  const platform::SerialTimeouts& t = line().timeouts();
  EXPECT_EQ(t.read_interval_ms, 250u);
  EXPECT_EQ(t.read_total_multiplier_ms, 50u);
  EXPECT_EQ(t.read_total_constant_ms, 800u);
  EXPECT_EQ(t.write_total_multiplier_ms, 0u);
  EXPECT_EQ(t.write_total_constant_ms, 100u);
  // The limit for a read of one byte: 50 ms x 1 + 800 ms = 850 ms.
  EXPECT_EQ(SerGetReadTimeout(), 850u);
}

TEST_F(SerialPortTest, OpenOnOpenPortKeepsIt) {
  ASSERT_TRUE(SerOpen());
  const platform::Handle port = g_state.SerialPort;
  // Created after the first open, so its count covers the second SerOpen alone.
  FaultPlan faults;
  EXPECT_TRUE(SerOpen());
  EXPECT_EQ(g_state.SerialPort, port);
  EXPECT_EQ(faults.Count(Call::kSerialOpen), 0);
}

TEST_F(SerialPortTest, OpenUsesTheStoredSpeed) {
  g_state.BaudRate = 115200;
  ASSERT_TRUE(SerOpen());
  EXPECT_EQ(line().settings().baud_rate, 115200u);
}

TEST_F(SerialPortTest, ConfigurationFailureClosesThePortAndALaterOpenRetries) {
  for (Call failing : {Call::kSerialGetSettings, Call::kSerialSetSettings, Call::kSerialGetTimeouts,
                       Call::kSerialSetTimeouts}) {
    SCOPED_TRACE(platform::CallName(failing));
    FaultPlan faults;
    // Just the first call of this kind fails, so the second SerOpen below gets through while the
    // plan is still active.
    faults.FailNth(failing, 1);
    EXPECT_FALSE(SerOpen());
    EXPECT_EQ(g_state.SerialPort, platform::kInvalidHandle);
    EXPECT_FALSE(line().is_open());
    EXPECT_TRUE(SerOpen());
    // Without this close the next pass would find an open port, SerOpen would simply keep it, and
    // the call meant to fail would not be reached.
    EXPECT_TRUE(SerClose());
  }
}

TEST_F(SerialPortTest, FailedOpenLeavesThePortClosed) {
  FaultPlan faults;
  faults.FailNth(Call::kSerialOpen, 1);
  EXPECT_FALSE(SerOpen());
  EXPECT_FALSE(SerIsOpen());
}

TEST_F(SerialPortTest, CloseReportsWhetherAnOpenPortWasClosed) {
  EXPECT_FALSE(SerClose());
  ASSERT_TRUE(SerOpen());
  {
    FaultPlan faults;
    faults.FailNth(Call::kSerialClose, 1);
    EXPECT_FALSE(SerClose());
    EXPECT_TRUE(SerIsOpen()) << "a failed close leaves the port counted as open";
  }
  EXPECT_TRUE(SerClose());
  EXPECT_FALSE(line().is_open());
  EXPECT_FALSE(SerClose());
}

TEST_F(SerialPortTest, SetBaudrateChangesPortAndStateOnlyOnSuccess) {
  EXPECT_FALSE(SerSetBaudrate(115200)) << "port closed";
  EXPECT_EQ(SerGetBaudrate(), 9600u);

  ASSERT_TRUE(SerOpen());
  EXPECT_TRUE(SerSetBaudrate(115200));
  EXPECT_EQ(SerGetBaudrate(), 115200u);
  EXPECT_EQ(line().settings().baud_rate, 115200u);

  // Created after the successful change, so the first settings write it sees is the one for 9600.
  FaultPlan faults;
  faults.FailNth(Call::kSerialSetSettings, 1);
  EXPECT_FALSE(SerSetBaudrate(9600));
  EXPECT_EQ(SerGetBaudrate(), 115200u);
  EXPECT_EQ(line().settings().baud_rate, 115200u);

  EXPECT_TRUE(SerResetBaudrate());
  EXPECT_EQ(SerGetBaudrate(), 9600u);
  EXPECT_EQ(line().settings().baud_rate, 115200u) << "the reset does not touch the port";
}

TEST_F(SerialPortTest, ReadTimeoutSplitsIntoMultiplierAndConstant) {
  ASSERT_TRUE(SerOpen());
  struct Case {
    uint32_t t_ms, multiplier, constant;
  };
  // Limits up to 10 ms go wholly into the multiplier; above that it stays at 10 and the remainder
  // becomes the constant, as in 32 = 10 + 22. The sum is thus the limit for a read of one byte,
  // and each further byte requested adds the multiplier again.
  for (const Case& c : {Case{5, 5, 0}, Case{9, 9, 0}, Case{1, 1, 0}, Case{10, 10, 0},
                        Case{32, 10, 22}, Case{850, 10, 840}, Case{5000, 10, 4990}}) {
    SCOPED_TRACE(c.t_ms);
    EXPECT_TRUE(SerSetReadTimeout(c.t_ms));
    EXPECT_EQ(line().timeouts().read_total_multiplier_ms, c.multiplier);
    EXPECT_EQ(line().timeouts().read_total_constant_ms, c.constant);
    EXPECT_EQ(line().timeouts().read_interval_ms, 250u);
    EXPECT_EQ(line().timeouts().write_total_constant_ms, 100u);
    EXPECT_EQ(SerGetReadTimeout(), c.t_ms);
  }
}

TEST_F(SerialPortTest, ZeroReadTimeoutIsTheShortestLimitNotNone) {
  ASSERT_TRUE(SerOpen());
  EXPECT_TRUE(SerSetReadTimeout(0));
  EXPECT_EQ(line().timeouts().read_total_multiplier_ms, 1u);
  EXPECT_EQ(line().timeouts().read_total_constant_ms, 0u);
  uint8_t byte = 0;
  uint32_t got = 0;
  // Shows the limit at work with a direct read: one byte requested from a silent line ends after 1
  // x 1 + 0 = 1 ms, and the read succeeds with a count of zero.
  const uint64_t start = now_ns();
  ASSERT_TRUE(os::SerialRead(g_state.SerialPort, &byte, 1, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(now_ns() - start, 1 * kNsPerMs);
}

TEST_F(SerialPortTest, ReadTimeoutOfAClosedPortIsZero) {
  EXPECT_EQ(SerGetReadTimeout(), 0u);
  EXPECT_TRUE(SerSetReadTimeout(5)) << "succeeds without touching anything";
}

TEST_F(SerialPortTest, PurgeDiscardsWhatWasReceived) {
  ScriptedPeer peer(line());
  ASSERT_TRUE(SerOpen());
  peer.Send({0x01, 0x02, 0x03});
  // Three bytes of 10 bits take about 3.1 ms at 9600 bit/s, so all have arrived before the purge.
  terminal().clock().AdvanceBy(10 * kNsPerMs);
  EXPECT_EQ(line().receive_pending(), 3u);
  EXPECT_TRUE(SerPurgeRx());
  EXPECT_EQ(line().receive_pending(), 0u);
  ASSERT_TRUE(SerClose());
  EXPECT_TRUE(SerPurgeRx()) << "a closed port is left alone";
}

TEST_F(SerialPortTest, CtsFollowsThePeer) {
  EXPECT_FALSE(SerGetCTS()) << "port closed";
  ASSERT_TRUE(SerOpen());
  EXPECT_FALSE(SerGetCTS());
  line().PeerSetCts(true);
  EXPECT_TRUE(SerGetCTS());
  FaultPlan faults;
  faults.FailNth(Call::kSerialGetModemStatus, 1);
  EXPECT_FALSE(SerGetCTS()) << "an unreadable status counts as all lines off";
}

TEST_F(SerialPortTest, SetRtsReturnsAsSoonAsCtsComes) {
  ScriptedPeer peer(line());
  ASSERT_TRUE(SerOpen());
  // A count of zero lowers RTS without a wait, so SerSetRTS below starts from a lowered line.
  ASSERT_TRUE(SerClearRTS(0));
  // The peer answers RTS after 3 ms.
  peer.on_rts = [&](bool on) {
    if (on) terminal().clock().ScheduleAfter(3 * kNsPerMs, [&] { line().PeerSetCts(true); });
  };
  const uint64_t start = now_ns();
  EXPECT_TRUE(SerSetRTS());
  EXPECT_TRUE(line().rts());
  EXPECT_EQ(now_ns() - start, 3 * kNsPerMs);
}

TEST_F(SerialPortTest, SetRtsGivesUpJustOverOneSecondWithRtsRaised) {
  EXPECT_FALSE(SerSetRTS()) << "port closed";
  ASSERT_TRUE(SerOpen());
  ASSERT_TRUE(SerClearRTS(0));
  const uint64_t start = now_ns();
  // Nothing raises CTS here, so the wait runs to its end. The failure does not lower RTS again; a
  // caller has to do that itself.
  EXPECT_FALSE(SerSetRTS());
  EXPECT_TRUE(line().rts());
  EXPECT_EQ(now_ns() - start, 1001 * kNsPerMs);
}

TEST_F(SerialPortTest, ClearRtsWaitsForTheTransferTime) {
  EXPECT_FALSE(SerClearRTS(6)) << "port closed";
  ASSERT_TRUE(SerOpen());
  struct Case {
    uint32_t baud, count;
    uint64_t units, waited_ms;  // PreciseWait units; its 1 ms sleeps round up
  };
  // One unit is 0.1 ms. The 64 units for six bytes fit 6 x 80000 / 7680 = 62, plus 2; they make
  // 6.4 ms, which 1 ms sleeps stretch to 7 ms. The 38400 row expects the same wait as 9600, while
  // 115200 gets a shorter one.
  for (const Case& c : {Case{9600, 0, 0, 0}, Case{9600, 6, 64, 7}, Case{38400, 6, 64, 7},
                        Case{115200, 6, 7, 1}, Case{115200, 132, 116, 12}}) {
    SCOPED_TRACE(testing::Message() << c.baud << " bit/s, " << c.count << " bytes");
    ASSERT_TRUE(SerSetBaudrate(c.baud));
    // Raised directly on the line, which avoids the CTS wait of SerSetRTS and gives each pass a
    // fresh drop to record.
    line().SetRts(true);
    if (c.count != 0) {
      EXPECT_EQ(ClearRtsWaitUnits(c.count), c.units);
    }
    const uint64_t start = now_ns();
    EXPECT_TRUE(SerClearRTS(c.count));
    EXPECT_FALSE(line().rts());
    // Measured at the recorded drop rather than at the return, which proves that the wait comes
    // before RTS falls.
    EXPECT_EQ(LastChange(ModemLine::kRts, false) - start, c.waited_ms * kNsPerMs);
  }
}

TEST_F(SerialPortTest, ClearRtsArithmeticHoldsBeyondThirtyTwoBits) {
  ASSERT_TRUE(SerOpen());
  // 60000 x 80000 does not fit in 32 bits.
  EXPECT_EQ(ClearRtsWaitUnits(60000), 625002u);
  // 53687 x 80000 = 4,294,960,000 lies just below 2^32; one byte more would pass it.
  EXPECT_EQ(ClearRtsWaitUnits(53687), 559241u) << "the largest count 32 bits held";
}

TEST_F(SerialPortTest, PreciseWaitEndsAtTheFirstCheckAfterTheTime) {
  const uint64_t start = now_ns();
  PreciseWait(0);
  EXPECT_EQ(now_ns(), start);
  PreciseWait(25);  // 2.5 ms: checks at 0, 1, 2 and 3 ms
  EXPECT_EQ(now_ns() - start, 3 * kNsPerMs);
}

TEST_F(SerialPortTest, BytesSentSinceIsAConservativeCount) {
  struct Case {
    uint32_t baud;
    uint64_t elapsed_us;
    uint32_t sent;
  };
  // The counts stay below the plain rate of 10 bits per byte: 10 ms at 9600 bit/s could carry 9.6
  // bytes but 8 are expected, and at 115200 it is 107 instead of 115. At 38400 the count is that
  // of 9600.
  for (const Case& c : {Case{9600, 0, 0}, Case{9600, 800, 0}, Case{9600, 10000, 8},
                        Case{115200, 10000, 107}, Case{38400, 10000, 8},
                        // 115200 x 100000 units does not fit in 32 bits
                        Case{115200, 10'000'000, 107999}}) {
    SCOPED_TRACE(testing::Message() << c.baud << " bit/s, " << c.elapsed_us << " us");
    // The port stays closed here: the calculation takes the speed from the state, not from the
    // line.
    g_state.BaudRate = c.baud;
    const int64_t start = os::PerformanceCounter();
    terminal().clock().AdvanceBy(c.elapsed_us * kNsPerUs);
    EXPECT_EQ(SerBytesSentSince(start), c.sent);
  }
}

}  // namespace
}  // namespace vyn::test

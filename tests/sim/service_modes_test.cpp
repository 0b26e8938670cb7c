// The engine model's scan-test and calibration modes, seen from the host's
// end of the line: when they start and stop, and the packets they send.
#include <gtest/gtest.h>

#include <vector>

#include "sim/engine/calibration_mode.h"
#include "sim/engine/scan_engine.h"
#include "sim/engine/scan_test_mode.h"
#include "support/engine_test.h"

namespace vyn::test {
namespace {

using engine::EngineScenario;
using engine::ScanTestRead;
using sim::kNsPerMs;

// The first byte is the packet's length, itself included: nine here. From index 5 on come pairs of
// parameter and value, so this packet sets 0x9F and 0x89 to 0, and the restore packet below sets
// them to 1 and 2.
const Bytes kScanTestFormat = {0x09, 0xC6, 0x04, 0x00, 0xFF, 0x9F, 0x00, 0x89, 0x00};
const Bytes kScanTestRestore = {0x09, 0xC6, 0x04, 0x00, 0xFF, 0x9F, 0x01, 0x89, 0x02};
// The two calibration packets differ only in their last byte: 1 enters the mode, 0 leaves it.
const Bytes kCalibrationOn = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF1, 0x01};
const Bytes kCalibrationOff = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF1, 0x00};

class ServiceModesTest : public EngineTest {
 protected:
  // A powered engine with the trigger released (an undriven line reads as
  // pulled).
  void Start(const EngineScenario& scenario = {}) {
    EngineTest::Start(scenario);
    SetTriggerPulled(terminal(), false);
  }
  // One command exchange, past whatever the engine reported before.
  std::optional<Bytes> Command(const Bytes& packet) {
    // In a service mode the engine sends packets unasked. One still waiting in the receive buffer
    // would be taken for the answer to this command.
    SerPurgeRx();
    return Exchange(packet);
  }

  // The packets the engine sent on its own (everything but acknowledgements)
  // since `from`, as (time, bytes).
  std::vector<engine::SentReply> OwnPackets(uint64_t from_ns = 0) {
    std::vector<engine::SentReply> packets;
    for (const engine::SentReply& reply : engine().replies()) {
      // Byte 0 holds the length and byte 1 the packet's code, 0xD0 being the acknowledgement. A
      // reply sent exactly at `from_ns` counts.
      if (reply.time_ns >= from_ns && reply.bytes[1] != 0xD0) packets.push_back(reply);
    }
    return packets;
  }
  // Moves the simulated clock, so even a long wait costs no real time.
  void Wait(uint64_t ns) { terminal().clock().AdvanceBy(ns); }
};

TEST_F(ServiceModesTest, ScanTestModeReportsOneReadPerIntervalWhileTheTriggerIsPulled) {
  EngineScenario scenario;
  scenario.scan_test.interval_ns = 40 * kNsPerMs;
  scenario.scan_test.reads = {{0x08, Text("4901234567894"), 0x0D}, ScanTestRead::NoRead()};
  Start(scenario);
  ASSERT_EQ(Command(kScanTestFormat), kAckPacket);
  EXPECT_TRUE(engine().scan_test().active());
  Wait(200 * kNsPerMs);
  EXPECT_TRUE(OwnPackets().empty()) << "nothing before the trigger is pulled";

  const uint64_t pulled = now_ns();
  SetTriggerPulled(terminal(), true);
  // With a 40 ms interval, reads fall due 40, 80 and 120 ms after the pull. The fourth would come
  // at 160 ms, after the release at 130 ms, so three packets are expected.
  Wait(130 * kNsPerMs);
  SetTriggerPulled(terminal(), false);
  Wait(200 * kNsPerMs);

  const std::vector<engine::SentReply> packets = OwnPackets();
  ASSERT_EQ(packets.size(), 3u);
  const uint64_t latency = engine().scenario().reply_latency_ns;
  for (size_t i = 0; i < packets.size(); ++i) {
    // The interval counts from the pull, not from entering the mode 200 ms earlier, and each
    // packet goes out one reply latency after its read is due.
    EXPECT_EQ(packets[i].time_ns, pulled + (i + 1) * 40 * kNsPerMs + latency) << i;
  }
  Bytes first = {19, 0xF3, 0x00, 0x00, 0x08};  // 13 data bytes and six more
  first.insert(first.end(), {'4', '9', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '4'});
  first.push_back(0x0D);
  EXPECT_EQ(packets[0].bytes, Framed(first));
  // A no-read has the same layout: five bytes up to the symbology (0 here), the text NR and a zero
  // tail, eight in all.
  EXPECT_EQ(packets[1].bytes, Framed({0x08, 0xF3, 0x00, 0x00, 0x00, 'N', 'R', 0x00}));
  EXPECT_EQ(packets[2].bytes, packets[0].bytes) << "the list starts again";
}

TEST_F(ServiceModesTest, OnlyBothParametersAtZeroMakeTheScanTestMode) {
  struct Case {
    const char* what;
    std::vector<Bytes> sends;
    bool active;
  };
  // The two sends of the fourth case set 0x89 before 0x9F, the reverse of the single packet, so
  // the order must not matter.
  const Case kCases[] = {
      {"0x9F = 0 alone", {{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9F, 0x00}}, false},
      {"0x89 = 0 alone", {{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x89, 0x00}}, false},
      {"both in one send", {kScanTestFormat}, true},
      {"both in two sends",
       {{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x89, 0x00}, {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9F, 0x00}},
       true},
      {"then restored", {kScanTestFormat, kScanTestRestore}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case needs an engine started anew: 0x9F = 0 left over from the first case would
    // otherwise complete the pair in the second.
    Start();
    for (const Bytes& send : c.sends) ASSERT_EQ(Command(send), kAckPacket);
    EXPECT_EQ(engine().scan_test().active(), c.active);
    SetTriggerPulled(terminal(), true);
    Wait(500 * kNsPerMs);
    // Checks the mode by its effect as well as by its flag: packets appear under a pulled trigger
    // exactly when the mode is on.
    EXPECT_EQ(OwnPackets().empty(), !c.active);
  }
}

TEST_F(ServiceModesTest, WithoutRepeatTheReadsEndAndEnteringAgainStartsFromTheFirst) {
  EngineScenario scenario;
  scenario.scan_test.repeat = false;
  scenario.scan_test.reads = {{0x01, Text("A"), 0}, {0x01, Text("B"), 0}};
  Start(scenario);
  ASSERT_EQ(Command(kScanTestFormat), kAckPacket);
  SetTriggerPulled(terminal(), true);
  // Long enough for many intervals, so a list that started over would show up as more than two
  // packets.
  Wait(1000 * kNsPerMs);
  ASSERT_EQ(OwnPackets().size(), 2u);
  EXPECT_EQ(engine().scan_test().reads_sent(), 2u);

  SetTriggerPulled(terminal(), false);
  // Leaving the mode and entering it again is what rewinds the used-up list. The trigger is
  // released first, so that no read falls due before `again` is taken.
  ASSERT_EQ(Command(kScanTestRestore), kAckPacket);
  ASSERT_EQ(Command(kScanTestFormat), kAckPacket);
  const uint64_t again = now_ns();
  SetTriggerPulled(terminal(), true);
  // Room for one default interval but not for two, hence the single packet expected.
  Wait(150 * kNsPerMs);
  const std::vector<engine::SentReply> packets = OwnPackets(again);
  ASSERT_EQ(packets.size(), 1u);
  // Index 5 is the first data byte, after the length, the code, two zero bytes and the symbology.
  EXPECT_EQ(packets[0].bytes[5], 'A');
}

TEST_F(ServiceModesTest, CalibrationModeReportsItsValuesWhileThePulledTriggerLasts) {
  EngineScenario scenario;
  scenario.calibration.interval_ns = 30 * kNsPerMs;
  Start(scenario);
  ASSERT_EQ(Command(kCalibrationOn), kAckPacket);
  EXPECT_TRUE(engine().calibration().active());
  SetTriggerPulled(terminal(), true);
  // At 30 ms apart, packets fall due at 30, 60 and 90 ms. The one at 120 ms would come after the
  // release.
  Wait(100 * kNsPerMs);
  SetTriggerPulled(terminal(), false);
  Wait(100 * kNsPerMs);

  const std::vector<engine::SentReply> packets = OwnPackets();
  ASSERT_EQ(packets.size(), 3u);
  // 29 is five leading bytes plus twelve values of two bytes each, high byte first.
  Bytes expected = {29, 0xF1, 0x00, 0x00, 0x00};
  for (const uint16_t value : engine().scenario().calibration.values) {
    expected.push_back(static_cast<uint8_t>(value >> 8));
    expected.push_back(static_cast<uint8_t>(value));
  }
  EXPECT_EQ(packets[0].bytes, Framed(expected));

  ASSERT_EQ(Command(kCalibrationOff), kAckPacket);
  EXPECT_FALSE(engine().calibration().active());
  SetTriggerPulled(terminal(), true);
  Wait(100 * kNsPerMs);
  // The count covers the whole run, so it stays at the three packets from before the mode was
  // left.
  EXPECT_EQ(OwnPackets().size(), 3u) << "out of the mode, a pull sends nothing";
}

TEST_F(ServiceModesTest, CalibrationLengthCutsOrPadsThePacket) {
  // 4 ends before the last leading byte, 6 splits the first value after its high byte, 15 keeps
  // five whole values, 29 is the full packet and 40 needs eleven bytes of padding.
  for (const uint8_t length : std::vector<uint8_t>{4, 6, 15, 29, 40}) {
    SCOPED_TRACE(static_cast<int>(length));
    EngineScenario scenario;
    scenario.calibration.length = length;
    Start(scenario);
    ASSERT_EQ(Command(kCalibrationOn), kAckPacket);
    SetTriggerPulled(terminal(), true);
    Wait(60 * kNsPerMs);
    const std::vector<engine::SentReply> packets = OwnPackets();
    ASSERT_EQ(packets.size(), 1u);
    const Bytes& frame = packets[0].bytes;
    // The length byte counts itself but not the two bytes that framing adds at the end.
    ASSERT_EQ(frame.size(), length + 2u);
    EXPECT_EQ(frame[0], length);
    const Bytes full = engine::CalibrationMode::ResultPacket(engine::CalibrationScenario{});
    // Byte 0 is left out because it carries the configured length, checked above. Past the end of
    // the full packet, zeros are expected.
    for (size_t i = 1; i < length; ++i) {
      EXPECT_EQ(frame[i], i < full.size() ? full[i] : 0) << "byte " << i;
    }
  }
}

TEST_F(ServiceModesTest, PowerOffEndsBothModes) {
  Start();
  ASSERT_EQ(Command(kScanTestFormat), kAckPacket);
  ASSERT_EQ(Command(kCalibrationOn), kAckPacket);
  SetTriggerPulled(terminal(), true);
  // The trigger is still pulled here, so a mode that survived the power cycle would go on sending.
  PowerCycle();
  EXPECT_FALSE(engine().scan_test().active());
  EXPECT_FALSE(engine().calibration().active());
  const uint64_t cycled = now_ns();
  Wait(500 * kNsPerMs);
  EXPECT_TRUE(OwnPackets(cycled).empty());
}

TEST_F(ServiceModesTest, ASilentEngineReportsNothing) {
  Start();
  ASSERT_EQ(Command(kScanTestFormat), kAckPacket);
  engine::EngineFaults faults;
  faults.silent = true;
  // The fault is set only after the mode is entered, since a silent engine could not acknowledge
  // the command.
  SetFaults(faults);
  SetTriggerPulled(terminal(), true);
  Wait(500 * kNsPerMs);
  EXPECT_TRUE(OwnPackets().empty());
  SetFaults({});
  Wait(150 * kNsPerMs);
  // Counted over the whole run: the reads missed during the 500 ms of silence are not sent late,
  // and only the one due after the fault cleared appears.
  EXPECT_EQ(OwnPackets().size(), 1u) << "reads resume with the fault cleared";
}

}  // namespace
}  // namespace vyn::test

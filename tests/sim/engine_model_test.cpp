// The scan engine model as the driver meets it on the simulated terminal:
// handshake, power, speed, packets and the parameters it holds.
#include <gtest/gtest.h>

#include "sim/engine/scan_engine.h"
#include "support/engine_test.h"
#include "support/scripted_peer.h"

namespace vyn::test {
namespace {

using engine::EngineScenario;
using sim::kNsPerMs;
using sim::kNsPerUs;
using sim::ModemLine;

class EngineModelTest : public EngineTest {};

TEST_F(EngineModelTest, CtsFollowsRtsAfterItsLatency) {
  // One latency lies below the 1 ms slack that the later check allows and one far above it, so a
  // driver that slept a fixed time could not pass both.
  for (const uint64_t latency_ns : {500 * kNsPerUs, 7 * kNsPerMs}) {
    SCOPED_TRACE(latency_ns);
    EngineScenario scenario;
    scenario.cts_latency_ns = latency_ns;
    Start(scenario);
    const uint64_t raised = now_ns();
    ASSERT_TRUE(SerSetRTS());
    EXPECT_EQ(ChangeTime(ModemLine::kCts, true, raised), raised + latency_ns);
    // The driver's wait ends at its first look after CTS rose.
    EXPECT_LT(now_ns() - (raised + latency_ns), 1 * kNsPerMs + 1);

    // The clock moves on so that the drop has a time of its own. The latency applies to the rise
    // alone: CTS must fall at the very time RTS does.
    terminal().clock().AdvanceBy(5 * kNsPerMs);
    const uint64_t dropped = now_ns();
    ASSERT_TRUE(SerClearRTS(0));
    EXPECT_EQ(ChangeTime(ModemLine::kCts, false, dropped), dropped) << "CTS drops with RTS";
    EXPECT_FALSE(line().cts());
  }
}

// Silence is checked from three sides: the driver's calls fail, the line carries nothing from the
// engine, and the engine's own counts stay at zero. Powering the same engine up afterwards shows
// that the missing power was the cause.
TEST_F(EngineModelTest, UnpoweredEngineNeitherRaisesCtsNorAnswers) {
  Start();
  SetEnginePower(terminal(), false);
  SetTriggerPulled(terminal(), true);
  EXPECT_FALSE(SerSetRTS());
  EXPECT_EQ(Exchange(kRevisionRequest), std::nullopt);
  EXPECT_EQ(ChangeTime(ModemLine::kCts, true), std::nullopt);
  EXPECT_TRUE(line().Sent(sim::Direction::kPeerToHost).empty());
  EXPECT_EQ(engine().counts().packets, 0u) << "bytes reaching an unpowered engine are lost";
  EXPECT_EQ(engine().counts().trigger_pulls, 0u);

  SetEnginePower(terminal(), true);
  EXPECT_TRUE(SerSetRTS());
  EXPECT_TRUE(SerClearRTS(0));
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);
}

TEST_F(EngineModelTest, PowerOffDropsCtsAndForgetsAHalfReceivedPacket) {
  Start();
  ASSERT_TRUE(SerSetRTS());
  const Bytes speed = Framed(kSpeedCommand);
  // At 9600 bit/s a byte takes about 1.04 ms, so these four are in after about 4.2 ms, well within
  // the 10 ms below.
  ASSERT_TRUE(SerSend(speed.data(), 4));
  terminal().clock().AdvanceBy(10 * kNsPerMs);  // all four bytes are in
  const uint64_t off = now_ns();
  PowerCycle();
  EXPECT_EQ(ChangeTime(ModemLine::kCts, false, off), off);
  EXPECT_EQ(engine().counts().abandoned, 1u);

  // RTS is still up from before: the re-powered engine raises CTS again, and
  // the next packet is read on its own, not as the rest of the old one.
  terminal().clock().AdvanceBy(engine().scenario().cts_latency_ns);
  // Looking from `off` leaves out the rise from before the power cycle, which would satisfy the
  // check even if CTS never came back.
  EXPECT_NE(ChangeTime(ModemLine::kCts, true, off), std::nullopt);
  ASSERT_TRUE(SerClearRTS(0));
  const std::optional<Bytes> reply = Exchange(kRevisionRequest);
  ASSERT_NE(reply, std::nullopt);
  // 0xA3 is the opcode of a revision reply. Parameter 0x9C is what the cut-off speed command would
  // have set, so its absence shows that the command was never completed.
  EXPECT_EQ((*reply)[1], 0xA3);
  EXPECT_EQ(engine().Parameter(0x9C), std::nullopt);
}

// Power-on resets the engine but not the port. After the cycle the driver still sends at 115200 to
// an engine at 9600, so the exchange fails until SerSetBaudrate brings both to one speed.
TEST_F(EngineModelTest, EveryPowerOnStartsAfreshAt9600) {
  Start();
  MoveTo115200();
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt) << "talks at 115200 after the command";
  EXPECT_EQ(engine().baud(), 115200u);
  EXPECT_EQ(engine().Parameter(0x9C), 0x11);

  PowerCycle();
  EXPECT_EQ(engine().baud(), 9600u);
  EXPECT_EQ(engine().Parameter(0x9C), std::nullopt) << "power-on forgets what was held";
  EXPECT_EQ(Exchange(kRevisionRequest), std::nullopt);
  ASSERT_TRUE(SerSetBaudrate(kBaud9600));
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);
  EXPECT_EQ(engine().counts().power_ons, 2u);
}

TEST_F(EngineModelTest, ScenarioCanLeaveItAt115200AfterPowerOn) {
  EngineScenario scenario;
  scenario.starts_at_115200 = true;
  Start(scenario);
  EXPECT_EQ(Exchange(kRevisionRequest), std::nullopt);
  ASSERT_TRUE(SerSetBaudrate(kBaud115200));
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);
  PowerCycle();
  EXPECT_EQ(engine().baud(), 115200u);
}

// An engine that switched as soon as it had the command would acknowledge at 115200, and a port
// still at 9600 would lose those bytes. The speed is therefore checked in the engine's record and
// on the wire.
TEST_F(EngineModelTest, SpeedChangesOnlyOnceTheAcknowledgementHasLeft) {
  Start();
  MoveTo115200();
  // This is a reference, so the later revision reply appears in it too: the single entry now is
  // the acknowledgement, and back() at the end is the reply sent at 115200.
  const std::vector<engine::SentReply>& replies = engine().replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].baud, 9600u);
  for (const sim::WireByte& byte : line().wire()) {
    if (byte.direction == sim::Direction::kPeerToHost) {
      EXPECT_TRUE(byte.delivered);
      EXPECT_EQ(byte.baud, 9600u);
    }
  }
  ASSERT_NE(Exchange(kRevisionRequest), std::nullopt);
  EXPECT_EQ(replies.back().baud, 115200u);
}

TEST_F(EngineModelTest, BatchIsAcknowledgedInOrderOnePerPacket) {
  EngineScenario scenario;
  scenario.reply_latency_ns = 3 * kNsPerMs;
  Start(scenario);
  // The first byte is the packet's length without the checksum that Framed adds. Number and value
  // pairs start at the sixth byte, and 0xF0 moves the pair after it to the extended set: F0 23 04
  // sets extended parameter 0x23 to 0x04.
  const std::vector<Bytes> batch = {
      {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x20, 0x01},
      {0x09, 0xC6, 0x04, 0x00, 0xFF, 0x21, 0x02, 0x22, 0x03},
      {0x08, 0xC6, 0x04, 0x00, 0xFF, 0xF0, 0x23, 0x04},
  };
  // One RTS period for all, the packets back to back, as the upload sends them.
  ASSERT_TRUE(SerSetRTS());
  uint32_t total = 0;
  for (const Bytes& packet : batch) {
    const Bytes whole = Framed(packet);
    ASSERT_TRUE(SerSend(whole.data(), static_cast<uint32_t>(whole.size())));
    total += static_cast<uint32_t>(whole.size());
  }
  ASSERT_TRUE(SerClearRTS(total));
  for (size_t i = 0; i < batch.size(); ++i) {
    uint8_t reply[kProtocolBufferBytes] = {};
    uint32_t length = 0;
    ASSERT_TRUE(SerReceive(reply, &length)) << i;
    EXPECT_EQ(Bytes(reply, reply + length), Framed(kAckPacket)) << i;
  }

  const std::vector<engine::ReceivedPacket>& received = engine().received();
  const std::vector<engine::SentReply>& replies = engine().replies();
  ASSERT_EQ(received.size(), batch.size());
  ASSERT_EQ(replies.size(), batch.size());
  for (size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(received[i].bytes, Framed(batch[i])) << i;
    // This is a lower bound, counted from each packet's own arrival. The strictly rising times
    // below show that the replies left one after another.
    EXPECT_GE(replies[i].time_ns, received[i].time_ns + scenario.reply_latency_ns) << i;
    if (i > 0) {
      EXPECT_GT(replies[i].time_ns, replies[i - 1].time_ns) << i;
    }
  }
  EXPECT_EQ(engine().Parameter(0x20), 0x01);
  EXPECT_EQ(engine().Parameter(0x22), 0x03);
  EXPECT_EQ(engine().ExtendedParameter(0x23), 0x04);
}

TEST_F(EngineModelTest, HoldsTheParametersItWasSentUntilPowerOff) {
  Start();
  // In the third packet 12 05 replaces the earlier 0x02, F0 52 07 replaces the extended 0x01, and
  // the lone 14 sets nothing. After 0x4F comes the number of a special command, and the remaining
  // bytes are its arguments.
  const std::vector<Bytes> sends = {
      {0x09, 0xC6, 0x04, 0x00, 0xFF, 0x12, 0x02, 0x13, 0x30},
      {0x08, 0xC6, 0x04, 0x00, 0xFF, 0xF0, 0x52, 0x01},
      // A later value wins; a number without its value is ignored.
      {0x0B, 0xC6, 0x04, 0x00, 0xFF, 0x12, 0x05, 0xF0, 0x52, 0x07, 0x14},
      {0x09, 0xC6, 0x00, 0x00, 0x00, 0x4F, 0x19, 0x28, 0x01},
      {0x09, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0x19, 0x40, 0x00},
      {0x0F, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF4, 1, 2, 3, 4, 5, 6, 7, 8},
  };
  for (const Bytes& packet : sends) EXPECT_TRUE(TranceiveCommand(packet.data(), packet[0]));

  EXPECT_EQ(engine().Parameter(0x12), 0x05);
  EXPECT_EQ(engine().Parameter(0x13), 0x30);
  EXPECT_EQ(engine().Parameter(0x52), std::nullopt) << "0xF0 names an extended number";
  EXPECT_EQ(engine().ExtendedParameter(0x52), 0x07);
  EXPECT_EQ(engine().Parameter(0x14), std::nullopt);
  EXPECT_EQ(engine().SpecialArguments(0x19), (Bytes{0x40, 0x00})) << "the last arguments";
  EXPECT_EQ(engine().SpecialArguments(engine::kSubFocusPosition), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // The three are 0x12, 0x13 and extended 0x52: a repeated number counts once, and special
  // arguments are not included.
  EXPECT_EQ(engine().held().count(), 3u);
  EXPECT_EQ(engine().ReceivedWithOpcode(0xC6), sends.size());

  PowerCycle();
  EXPECT_EQ(engine().held().count(), 0u);
  EXPECT_EQ(engine().SpecialArguments(0x19), std::nullopt);
}

TEST_F(EngineModelTest, RevisionReplyCarriesTheText) {
  EngineScenario scenario;
  scenario.revision = "Ver. TM10J01";
  Start(scenario);
  const std::optional<Bytes> reply = Exchange(kRevisionRequest);
  // The length byte covers four header bytes and the twelve characters of the text, 4 + 12 = 16,
  // so a revision of another length needs another number here.
  Bytes expected = {16, 0xA3, 0x00, 0x00};
  expected.insert(expected.end(), scenario.revision.begin(), scenario.revision.end());
  EXPECT_EQ(reply, expected);
}

TEST_F(EngineModelTest, BadChecksumsStrayBytesAndPausesAreNotAnswered) {
  Start();
  // A failed ASSERT leaves only this lambda, not the test that calls it.
  auto send = [](const Bytes& bytes) {
    ASSERT_TRUE(SerSetRTS());
    ASSERT_TRUE(SerSend(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(SerClearRTS(static_cast<uint32_t>(bytes.size())));
  };
  Bytes damaged = Framed(kRevisionRequest);
  // Changing one bit of the checksum leaves length and content intact, so nothing else can explain
  // the missing reply.
  damaged.back() ^= 0x01;
  send(damaged);
  uint8_t reply[kProtocolBufferBytes] = {};
  uint32_t length = 0;
  EXPECT_FALSE(SerReceive(reply, &length)) << "a bad checksum is ignored";
  ASSERT_EQ(engine().received().size(), 1u);
  EXPECT_FALSE(engine().received()[0].checksum_ok);

  // Half a packet, a pause longer than the gap, then a whole one; a byte that
  // cannot start a packet is dropped.
  const Bytes whole = Framed(kRevisionRequest);
  send(Bytes(whole.begin(), whole.begin() + 3));
  // The extra millisecond takes the pause past the gap. Without it the 0x00 and the next request
  // could be read as the rest of the three bytes already sent.
  terminal().clock().AdvanceBy(engine().scenario().packet_gap_ns + kNsPerMs);
  send({0x00});
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);

  // The two packets are the damaged one and the last request. The half packet counts as abandoned
  // and the 0x00 as stray, neither as a packet.
  const engine::EngineCounts counts = engine().counts();
  EXPECT_EQ(counts.bad_checksums, 1u);
  EXPECT_EQ(counts.abandoned, 1u);
  EXPECT_EQ(counts.stray_bytes, 1u);
  EXPECT_EQ(counts.packets, 2u);
  EXPECT_EQ(counts.replies, 1u);
}

TEST_F(EngineModelTest, FocusMoveIsAcknowledgedWithinItsTime) {
  EngineScenario scenario;
  scenario.focus_reply_percent = 40;
  Start(scenario);
  // The last byte is the time of the move in units of 100 ms: 5 allows 500 ms, and 40 percent of
  // that is the 200 ms expected on top of the reply latency.
  const Bytes focus_move = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3, 5};
  const uint64_t start = now_ns();
  EXPECT_EQ(Exchange(focus_move), kAckPacket);
  const std::vector<engine::SentReply>& replies = engine().replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].time_ns - engine().received()[0].time_ns,
            scenario.reply_latency_ns + 200 * kNsPerMs);
  EXPECT_LT(now_ns() - start, 500 * kNsPerMs);
}

// Within t x 100 ms or not at all: a move of time 0 is never answered, though
// the engine holds its argument like any special command's.
TEST_F(EngineModelTest, FocusMoveOfTimeZeroIsNeverAnswered) {
  Start();
  const Bytes focus_move = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3, 0};
  // The result holds an empty reply and is not nullopt. The second that passes next would bring
  // out an acknowledgement that was merely late.
  EXPECT_EQ(Exchange(focus_move), Bytes{});
  terminal().clock().AdvanceBy(1000 * kNsPerMs);
  EXPECT_TRUE(engine().replies().empty());
  EXPECT_EQ(engine().SpecialArguments(engine::kSubFocusMove), Bytes{0});
}

TEST_F(EngineModelTest, TriggerIsSeenWhilePowered) {
  Start();
  SetTriggerPulled(terminal(), false);  // as the power-on sequence releases it
  SetTriggerPulled(terminal(), true);
  EXPECT_TRUE(engine().trigger_pulled());
  SetTriggerPulled(terminal(), false);
  SetTriggerPulled(terminal(), true);
  // Both pulls follow a release. The count stays at 2 through the power-off, which neither clears
  // it nor lets the later pull add to it.
  EXPECT_EQ(engine().counts().trigger_pulls, 2u);
  SetEnginePower(terminal(), false);
  SetTriggerPulled(terminal(), false);
  SetTriggerPulled(terminal(), true);
  EXPECT_EQ(engine().counts().trigger_pulls, 2u) << "an unpowered engine does not scan";
}

TEST_F(EngineModelTest, ScriptedPeerTakesTheLineFromThePoweredEngine) {
  Start();
  ASSERT_TRUE(SerSetRTS());
  ASSERT_TRUE(line().cts());
  {
    // Creating the peer takes the line but leaves the engine's power on. The block ends the peer's
    // life before AttachEngine gives the line back.
    ScriptedPeer peer(line());
    EXPECT_FALSE(line().cts()) << "the engine lets go of CTS";
    EXPECT_TRUE(SerClearRTS(0));
    EXPECT_EQ(Exchange(kRevisionRequest), std::nullopt);
    EXPECT_EQ(peer.received, Framed(kRevisionRequest));
    EXPECT_TRUE(line().Sent(sim::Direction::kPeerToHost).empty());
    EXPECT_EQ(engine().counts().packets, 0u);
    EXPECT_TRUE(engine().powered());
  }
  terminal().AttachEngine();
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);
}

TEST_F(EngineModelTest, DetachedEngineStaysQuietEvenWithRepliesPending) {
  Start();
  const Bytes whole = Framed(kRevisionRequest);
  ASSERT_TRUE(SerSend(whole.data(), static_cast<uint32_t>(whole.size())));
  // The reply has to be pending at this moment, or the silence after the detach would prove
  // nothing. A packet not yet complete fails the next check, and a reply already begun would show
  // among the sent bytes.
  terminal().clock().AdvanceBy(7 * kNsPerMs);  // received, reply not yet sent
  ASSERT_EQ(engine().counts().packets, 1u);
  terminal().DetachEngine();
  terminal().clock().AdvanceBy(100 * kNsPerMs);
  EXPECT_TRUE(line().Sent(sim::Direction::kPeerToHost).empty());
  EXPECT_EQ(line().peer(), nullptr);
}

}  // namespace
}  // namespace vyn::test

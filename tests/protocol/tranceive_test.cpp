/*
 * Tests the packet exchange with the engine from the checksum upwards. TranceiveData sends a
 * packet with its checksum under the RTS/CTS handshake and, when given a buffer, waits for a reply
 * and verifies it; TranceiveCommand builds on it, expects an acknowledgement and tries up to five
 * times. The fixture's peer cuts what it receives into packets and answers from a list of replies.
 * Timing is checked on the simulated clock and on the line's record of bytes and line changes. The
 * last test covers which sub-commands a given revision allows.
 */
#include "protocol/tranceive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "serial/serial_port.h"
#include "support/bytes.h"
#include "support/driver_messages.h"
#include "support/fault_plan.h"
#include "support/packets.h"
#include "support/scripted_peer.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::Call;
using sim::kNsPerMs;
const Bytes kAck(std::begin(MdlAck), std::end(MdlAck));

// For tests that need only the combined value; the separate high and low bytes are dropped.
uint16_t Checksum(const Bytes& bytes) {
  uint8_t high = 0, low = 0;
  return MdlChecksum(bytes.data(), static_cast<int32_t>(bytes.size()), &high, &low);
}

// For 04 D0 00 00 the bytes add up to 0xD4, and 0x10000 - 0xD4 is 0xFF2C. The row of 300 bytes
// adds up to 76500, which passes 16 bits: modulo 0x10000 it is 10964, and the checksum is 0xD52C.
TEST(MdlChecksum, IsTheTwosComplementOfTheByteSum) {
  struct Case {
    Bytes bytes;
    uint16_t checksum;
  };
  for (const Case& c :
       {Case{{0x04, 0xD0, 0x00, 0x00}, 0xFF2C}, Case{{0x04, 0xD0, 0x04, 0x00}, 0xFF28},
        Case{{0x05, 0xF3, 0x00, 0x00, 0xE1}, 0xFE27}, Case{{0x04, 0xA3, 0x04, 0x00}, 0xFF55},
        Case{{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11}, 0xFD83},
        Case{Bytes(300, 0xFF), static_cast<uint16_t>(0x10000 - 300 * 0xFF % 0x10000)},
        Case{{}, 0}}) {
    EXPECT_EQ(Checksum(c.bytes), c.checksum);
  }
  // Set to 1 first, to show that the call writes zeros even when there is nothing to add up.
  uint8_t high = 1, low = 1;
  const uint8_t byte = 0x42;
  // A negative length counts as no bytes.
  EXPECT_EQ(MdlChecksum(&byte, -3, &high, &low), 0);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(low, 0);
}

TEST(MdlChecksum, FixedPacketsCarryTheirChecksum) {
  for (const Bytes& packet :
       {kAck, kHostAck, Bytes(std::begin(InvalidIntrPacket), std::end(InvalidIntrPacket))}) {
    EXPECT_TRUE(MdlChecksumMatches(packet.data(), static_cast<uint32_t>(packet.size())));
  }
  const uint8_t one = 0x04;
  EXPECT_FALSE(MdlChecksumMatches(&one, 1)) << "no room for a checksum";
}

// An engine stand-in that answers each complete packet it receives.
class TranceiveTest : public SimTest {
 protected:
  // The answering handler is in place before the port opens, so no byte from the driver can go
  // unseen.
  void SetUp() override {
    SimTest::SetUp();
    peer_ = std::make_unique<ScriptedPeer>(terminal().line());
    peer_->FollowRts();
    peer_->on_byte = [this](uint8_t) { AnswerCompletePackets(); };
    ASSERT_TRUE(SerOpen());
    ASSERT_TRUE(SerClearRTS(0));
  }
  void TearDown() override {
    peer_.reset();
    SimTest::TearDown();
  }

  // Runs after each byte received. A packet is complete once the length byte's count and two
  // checksum bytes are there: 0x07 means nine bytes. Anything shorter stays in the buffer for the
  // next call.
  void AnswerCompletePackets() {
    Bytes& in = peer_->received;
    while (!in.empty() && in.size() >= in[0] + 2u) {
      packets.emplace_back(in.begin(), in.begin() + in[0] + 2);
      in.erase(in.begin(), in.begin() + in[0] + 2);
      // An empty list is a silent engine: the packet is recorded but not answered.
      if (!replies.empty()) {
        peer_->Send(replies.front());
        // The last reply is never removed, so one entry answers any number of attempts.
        if (replies.size() > 1) replies.erase(replies.begin());
      }
    }
  }

  ScriptedPeer& peer() { return *peer_; }

  std::vector<Bytes> packets;  // what the engine received, whole
  std::vector<Bytes> replies;  // answered in turn; the last one repeats

 private:
  std::unique_ptr<ScriptedPeer> peer_;
};

TEST_F(TranceiveTest, SendsThePacketWithItsChecksumUnderTheHandshake) {
  const uint8_t packet[] = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11};
  // Without an output buffer the call only sends and does not wait for a reply.
  EXPECT_TRUE(TranceiveData(packet, 7, nullptr, nullptr));
  // Lets the last bytes reach the peer, which records a packet only when it is whole.
  terminal().clock().AdvanceBy(20 * kNsPerMs);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], (Bytes{0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11, 0xFD, 0x83}));
  // RTS rose before the first byte and dropped only after the last one arrived.
  const auto& changes = terminal().line().line_changes();
  const auto& wire = terminal().line().wire();
  // The changes are counted from the end, because opening the port may have added some of its own.
  // The fatal check keeps size() - 4 from wrapping below zero.
  ASSERT_GE(changes.size(), 4u);  // RTS up, CTS up, RTS down, CTS down
  const sim::LineChange& raise = changes[changes.size() - 4];
  const sim::LineChange& drop = changes[changes.size() - 2];
  EXPECT_EQ(raise.line, sim::ModemLine::kRts);
  EXPECT_TRUE(raise.on);
  // The wire holds only this packet, so its front and back are the first and last byte sent.
  EXPECT_LE(raise.time_ns, wire.front().start_ns);
  EXPECT_EQ(drop.line, sim::ModemLine::kRts);
  EXPECT_FALSE(drop.on);
  EXPECT_GE(drop.time_ns, wire.back().end_ns);
}

TEST_F(TranceiveTest, SendOnlySucceedsWhateverHappensOnTheWire) {
  // With the port closed nothing can be sent, yet the call below returns true: a caller that only
  // sends learns nothing of a failure.
  ASSERT_TRUE(SerClose());
  EXPECT_TRUE(TranceiveData(RevisionRequest, 4, nullptr, nullptr));
  EXPECT_TRUE(terminal().line().wire().empty());
}

TEST_F(TranceiveTest, ReplyIsVerifiedAndCopiedWithoutItsChecksum) {
  Bytes reply = {0x05, 0xA3, 0x00, 0x00, 0x41};
  const uint16_t sum = Checksum(reply);
  // The checksum travels high byte first.
  reply.push_back(static_cast<uint8_t>(sum >> 8));
  reply.push_back(static_cast<uint8_t>(sum));
  replies = {reply};
  uint8_t out[1024];
  std::memset(out, 0xEE, sizeof out);
  uint32_t length = 0;
  EXPECT_TRUE(TranceiveData(RevisionRequest, 4, out, &length));
  // The length given back is that of the packet without its checksum, the same as its length byte.
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x05, 0xA3, 0x00, 0x00, 0x41}));
  EXPECT_EQ(out[5], 0xEE) << "the checksum is not copied";
}

TEST_F(TranceiveTest, ChecksumMismatchFailsWithItsMessage) {
  // The right checksum for these bytes is 0xFF2C; this one is too high by one.
  replies = {{0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2D}};
  uint8_t out[1024];
  uint32_t length = 0xDEAD;
  EXPECT_FALSE(TranceiveData(RevisionRequest, 4, out, &length));
  // On a wrong checksum the length is not written, so callers must go by the return value.
  EXPECT_EQ(length, 0xDEADu);
  EXPECT_EQ(debug_lines(), std::vector<std::string>{kInvalidSum});
}

// The longest reply: 255 bytes counted by its length byte, then the checksum.
TEST_F(TranceiveTest, TheLongestReplyIsTakenWhole) {
  Bytes longest(255, 0x41);
  // The length byte's highest value. With the checksum, 257 bytes are on the wire, more than an
  // 8-bit counter can hold.
  longest[0] = 0xFF;
  longest[1] = 0xA3;
  replies = {Framed(longest)};
  uint8_t out[1024];
  std::memset(out, 0xEE, sizeof out);
  uint32_t length = 0;
  EXPECT_TRUE(TranceiveData(RevisionRequest, 4, out, &length));
  EXPECT_EQ(length, 255u);
  EXPECT_EQ(Bytes(out, out + 255), longest);
  EXPECT_EQ(out[255], 0xEE) << "the checksum is not copied";
  EXPECT_EQ(debug_lines(), std::vector<std::string>{});
}

TEST_F(TranceiveTest, SendSideFailuresDoNotEndTheTransaction) {
  peer().on_rts = nullptr;  // the engine never gives CTS
  // CTS is fixed at off. The packet must still go out after the wait, since the peer answers only
  // what it has received.
  terminal().line().PeerSetCts(false);
  replies = {kAck};
  uint8_t out[1024];
  uint32_t length = 0;
  const uint64_t start = now_ns();
  EXPECT_TRUE(TranceiveData(BaudrateCommand, 7, out, &length));
  EXPECT_TRUE(IsMdlAck(out, length));
  EXPECT_GT(now_ns() - start, 1000 * kNsPerMs) << "the CTS wait ran out first";
}

TEST_F(TranceiveTest, MissingReplyFailsAfterTheReceiveAttempts) {
  uint8_t out[1024];
  uint32_t length = 0;
  const uint64_t start = now_ns();
  // The list of replies is empty, so the engine takes the packet and says nothing.
  EXPECT_FALSE(TranceiveData(BaudrateCommand, 7, out, &length));
  // Five receive attempts of 850 ms each, 4250 ms in all.
  EXPECT_GE(now_ns() - start, 5 * 850 * kNsPerMs);
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(TranceiveTest, FocusMoveWaitsItsOwnTimeAndSucceedsEmpty) {
  struct Case {
    uint8_t time;
    uint64_t waited_ms;
  };
  for (const Case& c : {Case{2, 200}, Case{0, 1}}) {
    SCOPED_TRACE(int{c.time});
    // The last byte is the time of the move in steps of 100 ms: 2 waits 200 ms. Zero still waits 1
    // ms.
    const uint8_t packet[] = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3, c.time};
    uint8_t out[1024];
    uint32_t length = 0xDEAD;
    const uint64_t sent = now_ns();
    // No reply is planned. This packet succeeds without one, and its length of zero tells the
    // caller that nothing was received.
    EXPECT_TRUE(TranceiveData(packet, 8, out, &length));
    EXPECT_EQ(length, 0u);
    // The wait starts once the packet is out and RTS dropped.
    const auto& changes = terminal().line().line_changes();
    // The last change is CTS following RTS down, so the one before it is the drop of RTS.
    const uint64_t rts_dropped = changes[changes.size() - 2].time_ns;
    EXPECT_EQ(now_ns() - rts_dropped, c.waited_ms * kNsPerMs);
    EXPECT_LT(rts_dropped - sent, 20 * kNsPerMs);
    // The read time-out is back at its usual 850 ms, so the next command is not cut short by this
    // one's wait.
    EXPECT_EQ(SerGetReadTimeout(), 850u);
  }
}

TEST_F(TranceiveTest, IsMdlAckLooksAtTheFirstFourBytesOnly) {
  struct Case {
    Bytes reply;
    uint32_t length;
    bool ack;
  };
  // The length byte, the opcode and the two bytes after it must each match. The last row has the
  // right bytes but a length of 3, which is too short to be an acknowledgement.
  for (const Case& c :
       {Case{{0x04, 0xD0, 0x00, 0x00}, 4, true}, Case{{0x04, 0xD0, 0x04, 0x00}, 4, false},
        Case{{0x04, 0xD1, 0x00, 0x00}, 4, false}, Case{{0x04, 0xD0, 0x00, 0x01}, 4, false},
        Case{{0x05, 0xD0, 0x00, 0x00, 0x00}, 5, false}, Case{{0x04, 0xD0, 0x00, 0x00}, 3, false}}) {
    EXPECT_EQ(IsMdlAck(c.reply.data(), c.length), c.ack);
  }
}

TEST_F(TranceiveTest, CommandAcknowledgedAtTheFirstAttempt) {
  replies = {kAck};
  EXPECT_TRUE(TranceiveCommand(BaudrateCommand, 7));
  EXPECT_EQ(packets.size(), 1u);
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(TranceiveTest, CommandFailsAfterFiveBadReplies) {
  struct Case {
    Bytes reply;
    std::string message;
  };
  // The two rows fail at different steps: the first reply has a wrong checksum, while kHostAck has
  // a valid one but is not the engine's acknowledgement.
  for (const Case& c :
       {Case{{0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2D}, kInvalidSum}, Case{kHostAck, kUnexpectedAck}}) {
    // The fixture serves both rows, so what the first one left must go before the counts are
    // taken.
    packets.clear();
    terminal().ClearDebugLines();
    replies = {c.reply};
    FaultPlan faults;
    EXPECT_FALSE(TranceiveCommand(BaudrateCommand, 7));
    EXPECT_EQ(packets.size(), 5u);
    // The receive side is purged after each bad reply, the fifth included, so nothing of it is
    // left for the next command.
    EXPECT_EQ(faults.Count(Call::kSerialPurgeReceive), 5);
    EXPECT_EQ(debug_lines(), std::vector<std::string>(5, c.message));
  }
}

TEST_F(TranceiveTest, CommandSucceedsWhenALaterAttemptIsAcknowledged) {
  replies = {kHostAck, kHostAck, kAck};
  EXPECT_TRUE(TranceiveCommand(BaudrateCommand, 7));
  // The attempts end with the first acknowledgement: two refused and one accepted.
  EXPECT_EQ(packets.size(), 3u);
}

// An acknowledgement still on its way when its receive gave up belongs to
// that attempt: it is waited for and dropped, so that neither the next
// attempt nor the next command takes it as its own. Here the receive fails at
// once, with the reply on the line.
TEST_F(TranceiveTest, ALateAcknowledgementIsNotTakenForTheNextCommands) {
  const Bytes refusal = Framed({0x05, 0xD1, 0x00, 0x00, 0x01});
  // The refusal is captured by copy, because the peer keeps this handler until TearDown, after the
  // test's own variables are gone.
  peer().on_byte = [this, refusal](uint8_t) {
    Bytes& in = peer().received;
    while (!in.empty() && in.size() >= in[0] + 2u) {
      packets.emplace_back(in.begin(), in.begin() + in[0] + 2);
      in.erase(in.begin(), in.begin() + in[0] + 2);
      // The first command is acknowledged every time, the next one refused.
      peer().Send(packets.back()[1] == 0xC6 ? kAck : refusal);
    }
  };
  {
    // In a scope of its own, so that the planned fault covers the first command only.
    FaultPlan plan;
    plan.FailNth(Call::kSerialRead, 1);  // the first attempt's length byte
    EXPECT_TRUE(TranceiveCommand(BaudrateCommand, 7));
  }
  // Two packets, although the engine acknowledged the first: its reply was dropped, and the second
  // attempt got one of its own.
  ASSERT_EQ(packets.size(), 2u);
  // The drain waits for that one reply and no more: the second attempt
  // follows it at once, not a read time-out later.
  const size_t packet_bytes = packets[0].size();
  uint64_t late_reply_end_ns = 0;
  uint64_t second_attempt_ns = 0;
  size_t sent = 0;
  // Walks the wire in order. Seven bytes and their checksum make nine for one attempt, so the
  // tenth byte from the host starts the second. By then the last peer byte seen ends the late
  // reply.
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.direction == sim::Direction::kPeerToHost) {
      late_reply_end_ns = byte.end_ns;
    } else if (++sent > packet_bytes) {
      second_attempt_ns = byte.start_ns;
      break;
    }
  }
  ASSERT_NE(late_reply_end_ns, 0u);
  // Far below the 850 ms of a read time-out, so the drain stopped at the end of the reply.
  EXPECT_LT(second_attempt_ns - late_reply_end_ns, 20 * kNsPerMs);
  EXPECT_FALSE(TranceiveCommand(RevisionRequest, 4)) << "refused, whatever came late";
  // Two packets from the first command and five refused attempts of the second.
  EXPECT_EQ(packets.size(), 7u);
}

// A silent engine costs what the Part's receives cost: five attempts of five
// read time-outs each, and no more waiting for a reply that never began.
TEST_F(TranceiveTest, ASilentEngineCostsFiveAttemptsOfFiveReadTimeOuts) {
  FaultPlan counts;
  const uint64_t start = now_ns();
  EXPECT_FALSE(TranceiveCommand(BaudrateCommand, 7));
  const uint64_t took = now_ns() - start;
  EXPECT_EQ(packets.size(), 5u);
  EXPECT_EQ(counts.Count(Call::kSerialRead), 5 * 5) << "the length byte's attempts only";
  // 25 reads of 850 ms make 21250 ms. The upper bound below allows 20 ms more for each attempt,
  // 21350 ms in all.
  EXPECT_GE(took, 5 * 5 * 850 * kNsPerMs);
  EXPECT_LT(took, 5 * (5 * 850 + 20) * kNsPerMs) << "the handshake and the packet on top";
}

TEST(IsMdlCommandAllowed, HoldsBackSubCommand0x71FromOlderEngines) {
  struct Case {
    const char* revision;
    uint8_t sub_command;
    bool allowed;
  };
  // Only 0x71 depends on the revision. Among the "Ver. TM06J03" revisions the letter behind them
  // decides: "i" is refused, "j" and later are allowed. An unknown, empty revision is refused too.
  for (const Case& c :
       {Case{"Ver. TM06J03a", 0x71, false}, Case{"Ver. TM06J03i", 0x71, false},
        Case{"Ver. TM06J03j", 0x71, true}, Case{"Ver. TM06J03z", 0x71, true},
        Case{"Ver. TM06J04a", 0x71, true}, Case{"Ver. TM10J01", 0x71, true}, Case{"", 0x71, false},
        Case{"Ver. TM06J03a", 0x70, true}, Case{"", 0x70, true}}) {
    SCOPED_TRACE(c.revision);
    // Cleared first, so that no character of a longer revision from the row before stays behind
    // the new one.
    std::memset(g_state.ModuleRevision, 0, sizeof g_state.ModuleRevision);
    g_state.ModuleRevisionLength = static_cast<uint32_t>(std::strlen(c.revision));
    std::memcpy(g_state.ModuleRevision, c.revision, g_state.ModuleRevisionLength);
    EXPECT_EQ(IsMdlCommandAllowed(c.sub_command), c.allowed);
  }
  // Exactly twelve characters: the byte after them decides, whatever it holds.
  std::memcpy(g_state.ModuleRevision, "Ver. TM06J03k", 13);
  // The buffer holds 13 characters but the length says 12. The "k" behind the counted text still
  // allows the command, so the check reads past the stated length.
  g_state.ModuleRevisionLength = 12;
  EXPECT_TRUE(IsMdlCommandAllowed(0x71));
  // The state is global and this test has no fixture to reset it, so it is put back by hand for
  // the tests that follow.
  g_state = InitialDriverState();
}

}  // namespace
}  // namespace vyn::test

/*
 * Drives the reception of one decode result against a scripted engine on a simulated line. A test
 * queues a packet at the peer, calls GetDecodeResult through Receive, and then checks four traces:
 * the outputs, the event records, the debug lines and the acknowledgement that reached the peer.
 * The outputs start with marker values, so a field the driver left alone can be told from one it
 * wrote. Time is simulated, so waits are measured exactly.
 */
#include "protocol/decode_reception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/event_codes.h"
#include "protocol/packet.h"
#include "serial/serial_port.h"
#include "support/event_records.h"
#include "support/fault_plan.h"
#include "support/packets.h"
#include "support/scripted_peer.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using sim::Direction;
using sim::kNsPerMs;

// Eight different values, so that a tail cut at the wrong place shows.
const Bytes kTail = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};

// A decode-data packet as the engine sends it.
Bytes DecodePacket(uint8_t code_type, const std::string& data, const Bytes& tail = kTail) {
  // The length byte counts itself, the four bytes after it, the data and the eight tail bytes, but
  // not the checksum: 5 + 8 = 13 without data, and 16 for "123".
  Bytes packet = {static_cast<uint8_t>(13 + data.size()), 0xF3, 0x00, 0x00, code_type};
  packet.insert(packet.end(), data.begin(), data.end());
  packet.insert(packet.end(), tail.begin(), tail.end());
  return Framed(packet);
}

class DecodeReceptionTest : public SimTest {
 protected:
  // The peer is built on the terminal's line, so SimTest::SetUp comes first. The peer must follow
  // RTS before a test sends anything, because the acknowledgement goes out under the RTS/CTS
  // handshake.
  void SetUp() override {
    SimTest::SetUp();
    peer_ = std::make_unique<ScriptedPeer>(terminal().line());
    peer_->FollowRts();
    MapEventLogWindow();
    ASSERT_TRUE(SerOpen());
    ASSERT_TRUE(SerClearRTS(0));
  }
  // The peer goes before the terminal whose line it was built on.
  void TearDown() override {
    peer_.reset();
    SimTest::TearDown();
  }

  // Each field starts with a marker that the packets here do not deliver in that place, so "not
  // written" can be checked.
  struct Outputs {
    uint8_t data[256];
    uint16_t length = 0xBEEF;
    uint8_t code_type = 0xEE;
    uint8_t tail[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    Outputs() { std::memset(data, 0xEE, sizeof data); }
  };

  DecodeReception Receive(Outputs* out) {
    return GetDecodeResult(out->data, &out->length, &out->code_type, out->tail);
  }

  // What the engine received after the test's own set-up.
  Bytes AckOnTheWire() {
    // Bytes the driver has just written may still be on the wire. Moving the simulated clock on
    // lets them arrive before the peer's buffer is read.
    terminal().clock().AdvanceBy(20 * kNsPerMs);
    return peer_->received;
  }

  ScriptedPeer& peer() { return *peer_; }

 private:
  std::unique_ptr<ScriptedPeer> peer_;
};

TEST_F(DecodeReceptionTest, SplitsAcknowledgesAndLogsAPacket) {
  peer().Send(DecodePacket(0x03, "123"));
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kReceived);
  EXPECT_EQ(out.code_type, 0x03);
  EXPECT_EQ(out.length, 3);
  EXPECT_EQ(std::string(out.data, out.data + 3), "123");
  EXPECT_EQ(out.data[3], 0xEE) << "only the data is written";
  EXPECT_EQ(Bytes(out.tail, out.tail + 8), kTail);
  EXPECT_EQ(AckOnTheWire(), kHostAck);
  // The last two numbers are the code type and the data length. Both are 3 here; the test without
  // CTS tells them apart with 0x0B and 13.
  EXPECT_EQ(events.Records(), std::vector<EventRecord>{Event(4152, 0, 0, 3, 3)});
}

// The tail is the last eight bytes before the checksum, wherever the code type stands. With length
// 12 it therefore starts at the code type itself: 07, 1 to 7. With length 6 only six bytes are
// there, and two zeros are put in front of them.
TEST_F(DecodeReceptionTest, LengthFieldsBelowThirteenCarryNoData) {
  struct Case {
    Bytes packet;
    Bytes tail;
  };
  const Bytes l13 = Framed({13, 0xF3, 0, 0, 0x07, 1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes l12 = Framed({12, 0xF3, 0, 0, 0x07, 1, 2, 3, 4, 5, 6, 7});
  // Eight and nine bytes in all: fewer than eight bytes before the checksum.
  const Bytes l6 = Framed({6, 0xF3, 0, 0, 0x07, 9});
  const Bytes l7 = Framed({7, 0xF3, 0, 0, 0x07, 9, 8});
  for (const Case& c :
       {Case{l13, {1, 2, 3, 4, 5, 6, 7, 8}}, Case{l12, {0, 0x07, 1, 2, 3, 4, 5, 6, 7}},
        Case{l6, {0, 0, 6, 0xF3, 0, 0, 0x07, 9}}, Case{l7, {0, 7, 0xF3, 0, 0, 0x07, 9, 8}}}) {
    SCOPED_TRACE(int{c.packet[0]});
    peer().Send(c.packet);
    Outputs out;
    EXPECT_EQ(Receive(&out), DecodeReception::kReceived);
    EXPECT_EQ(out.length, 0);
    EXPECT_EQ(out.code_type, 0x07);
    // The row for length 12 lists nine bytes, so only the last eight of each row are compared.
    const Bytes expected_tail(c.tail.end() - 8, c.tail.end());
    EXPECT_EQ(Bytes(out.tail, out.tail + 8), expected_tail);
  }
}

TEST_F(DecodeReceptionTest, NothingArrivingCostsThirtyTwoMillisecondsAndLeavesNoTrace) {
  EventWatch events;
  Outputs out;
  const uint64_t start = now_ns();
  EXPECT_EQ(Receive(&out), DecodeReception::kNothing);
  // Exact equality works because the clock is simulated and moves only as the driver waits.
  EXPECT_EQ(now_ns() - start, 32 * kNsPerMs);
  EXPECT_EQ(out.length, 0xBEEF);
  EXPECT_EQ(out.code_type, 0xEE);
  EXPECT_TRUE(events.Records().empty());
  EXPECT_TRUE(AckOnTheWire().empty());
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(DecodeReceptionTest, InvalidInterruptIsReportedWithoutAcknowledgement) {
  peer().Send(Bytes(std::begin(InvalidIntrPacket), std::end(InvalidIntrPacket)));
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kInvalidInterrupt);
  // The third number tells the outcome: 1 for the invalid interrupt here, 0 for a packet received.
  EXPECT_EQ(events.Records(), std::vector<EventRecord>{Event(4152, 0, 1)});
  EXPECT_EQ(debug_lines(), std::vector<std::string>{"Excep@K,1,[VYN] detect invalid intr\r\n"});
  EXPECT_TRUE(AckOnTheWire().empty());
  EXPECT_EQ(out.code_type, 0xEE);
}

TEST_F(DecodeReceptionTest, ShortPacketIsNothing) {
  peer().Send(Framed({5, 0xF3, 0, 0, 0xE2}));  // seven bytes, not the invalid interrupt
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kNothing);
  // Unlike a wrong checksum, a packet that is too short leaves no event at all.
  EXPECT_TRUE(events.Records().empty());
  EXPECT_TRUE(AckOnTheWire().empty());
}

TEST_F(DecodeReceptionTest, ChecksumMismatchIsLoggedAndNotAcknowledged) {
  Bytes packet = DecodePacket(0x03, "123");
  // Flips one bit in the checksum's low byte, so the packet keeps its length and only the sum is
  // wrong.
  packet.back() ^= 0x01;
  peer().Send(packet);
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kNothing);
  EXPECT_EQ(events.Records(), std::vector<EventRecord>{Event(4152, 0, 6)});
  EXPECT_EQ(debug_lines(),
            std::vector<std::string>{"Excep@K,1,[VYN] receiving result invalid sum\r\n"});
  EXPECT_TRUE(AckOnTheWire().empty());
  EXPECT_EQ(out.tail[0], 0xEE) << "the tail is kept from the last accepted packet";
}

TEST_F(DecodeReceptionTest, AcknowledgementWithoutCtsIsStillSentAfterTheWait) {
  // Both steps are needed: without the handler CTS no longer follows RTS, and the next line fixes
  // it at off.
  peer().on_rts = nullptr;
  terminal().line().PeerSetCts(false);
  peer().Send(DecodePacket(0x0B, "4901234567894"));
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kReceived);
  // The missing CTS is logged first, as 3, and the reception after it, as 0: the packet counts
  // although the handshake failed.
  EXPECT_EQ(events.Records(),
            (std::vector<EventRecord>{Event(4152, 0, 3), Event(4152, 0, 0, 0x0B, 13)}));
  EXPECT_EQ(AckOnTheWire(), kHostAck);
}

TEST_F(DecodeReceptionTest, FailedAcknowledgementWriteIsLoggedAndNotFatal) {
  peer().Send(DecodePacket(0x01, "ABC"));
  FaultPlan faults;
  // The peer's sending is no serial write of the driver, so the first write counted is the
  // acknowledgement.
  faults.FailNth(platform::Call::kSerialWrite, 1);
  EventWatch events;
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kReceived);
  EXPECT_EQ(events.Records(),
            (std::vector<EventRecord>{Event(4152, 0, 4), Event(4152, 0, 0, 0x01, 3)}));
}

// The framing counts the bytes after the length byte modulo 256, so the
// longest packet that can arrive whole has the length field 254.
TEST_F(DecodeReceptionTest, LongestPacketDeliversAll241DataBytes) {
  // 13 + 241 gives the length field 254, and 255 bytes follow the length byte. One more data byte
  // would make that 256, which is 0 modulo 256.
  const std::string data(241, 'x');
  peer().Send(DecodePacket(0x0F, data));
  Outputs out;
  EXPECT_EQ(Receive(&out), DecodeReception::kReceived);
  EXPECT_EQ(out.length, 241);
  EXPECT_EQ(std::string(out.data, out.data + 241), data);
}

}  // namespace
}  // namespace vyn::test

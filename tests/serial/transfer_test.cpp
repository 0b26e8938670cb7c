#include "serial/transfer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "serial/port_log.h"
#include "serial/serial_port.h"
#include "support/bytes.h"
#include "support/fault_plan.h"
#include "support/scripted_peer.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::Call;
using sim::Direction;
using sim::kNsPerMs;
// A whole packet: the first byte, 4, announces 4 + 1 = 5 more, six in all.
const Bytes kAck = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};

class TransferTest : public SimTest {
 protected:
  // The base class goes first because the peer is built on the terminal's line. TearDown runs in
  // the opposite order, so the peer is gone before the base class cleans up. The port is opened
  // here, so tests of a closed port must close it themselves.
  void SetUp() override {
    SimTest::SetUp();
    peer_ = std::make_unique<ScriptedPeer>(terminal().line());
    ASSERT_TRUE(SerOpen());
  }
  void TearDown() override {
    peer_.reset();
    SimTest::TearDown();
  }
  ScriptedPeer& peer() { return *peer_; }
  sim::SerialLine& line() { return terminal().line(); }

  // Receives with SerReceive; the length is left at 0xDEAD unless written.
  bool Receive(Bytes* got, uint32_t* length) {
    uint8_t buffer[1024] = {};
    *length = 0xDEAD;
    const bool ok = SerReceive(buffer, length);
    // After a failure the length may still be 0xDEAD, far beyond the 1024-byte buffer, so it is
    // not used and the result is left empty.
    got->assign(buffer, buffer + (ok ? *length : 0));
    return ok;
  }

 private:
  std::unique_ptr<ScriptedPeer> peer_;
};

TEST_F(TransferTest, SendPutsTheBytesOnTheWireAtTheLineSpeed) {
  const uint64_t start = now_ns();
  EXPECT_TRUE(SerSend(kAck.data(), 6));
  // Six bytes need 6.25 ms at 9600 bit/s; the clock has to move on before the peer has them all.
  terminal().clock().AdvanceBy(10 * kNsPerMs);
  EXPECT_EQ(peer().received, kAck);
  // 10 bits per byte at 9600 bit/s; each byte follows the one before.
  const auto& wire = line().wire();
  ASSERT_EQ(wire.size(), 6u);
  EXPECT_EQ(wire[0].start_ns, start);
  EXPECT_EQ(wire[5].end_ns - start, 6 * sim::SerialLine::ByteTimeNs(9600));
}

TEST_F(TransferTest, SendFailsOnAClosedPortOrAFailedWrite) {
  {
    FaultPlan faults;
    faults.FailNth(Call::kSerialWrite, 1);
    EXPECT_FALSE(SerSend(kAck.data(), 6));
  }
  ASSERT_TRUE(SerClose());
  EXPECT_FALSE(SerSend(kAck.data(), 6));
}

TEST_F(TransferTest, ReceiveReadsOnePacket) {
  peer().Send(kAck);
  Bytes got;
  uint32_t length;
  EXPECT_TRUE(Receive(&got, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(got, kAck);
}

TEST_F(TransferTest, ReceiveRefusesAPartialPacketAfterOneAttempt) {
  peer().Send({0x04, 0xD0, 0x00});
  const uint64_t start = now_ns();
  Bytes got;
  uint32_t length;
  // The length byte 0x04 is read first; the second read wants five bytes and gets two. A read that
  // brought something but not everything ends the call, unlike an empty one, which is tried again.
  EXPECT_FALSE(Receive(&got, &length));
  EXPECT_EQ(length, 0xDEADu) << "the length is written only on success";
  // Two bytes of the rest came, then the 250 ms interval ran out: no second try.
  EXPECT_LT(now_ns() - start, 300 * kNsPerMs);
}

TEST_F(TransferTest, ReceiveOfALengthByteOfZeroFailsAfterOneRead) {
  peer().Send({0x00, 0x11});
  FaultPlan faults;
  Bytes got;
  uint32_t length;
  // With a length byte of zero there is no second read, so 0x11 is not fetched.
  EXPECT_FALSE(Receive(&got, &length));
  EXPECT_EQ(faults.Count(Call::kSerialRead), 1);
}

TEST_F(TransferTest, ReceiveFromASilentEngineTriesFiveTimes) {
  FaultPlan faults;
  const uint64_t start = now_ns();
  Bytes got;
  uint32_t length;
  EXPECT_FALSE(Receive(&got, &length));
  EXPECT_EQ(faults.Count(Call::kSerialRead), 5);
  // Each attempt asks for the length byte alone and runs for 50 x 1 + 800 = 850 ms, so five of
  // them take 4250 ms.
  EXPECT_EQ(now_ns() - start, 5 * 850 * kNsPerMs);
}

// The longest packet: a length byte of 255 and 256 bytes after it.
Bytes LongestPacket() {
  Bytes packet(257);
  packet[0] = 0xFF;
  // The values count up and wrap to 0 in the last byte, so a lost or shifted byte shows in the
  // comparison.
  for (size_t i = 1; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i);
  return packet;
}

TEST_F(TransferTest, ReceiveOfALengthByteOf255TakesTheWholePacket) {
  // The rest is 255 + 1 = 256 bytes long, a count that no longer fits in 8 bits and would become 0
  // there.
  const Bytes longest = LongestPacket();
  peer().Send(longest);
  // Queued right behind the long packet: a single byte left over from that one would be taken for
  // this one's length byte.
  peer().Send(kAck);
  Bytes got;
  uint32_t length;
  EXPECT_TRUE(Receive(&got, &length));
  EXPECT_EQ(length, 257u);
  EXPECT_EQ(got, longest);
  EXPECT_TRUE(Receive(&got, &length)) << "nothing of the long packet is left behind";
  EXPECT_EQ(got, kAck);
}

TEST_F(TransferTest, ReceiveWaitsForALateRest) {
  // The length byte comes at once, the rest only after two empty attempts.
  peer().Send({0x04});
  // The callback is tied to simulated time, which moves on while SerReceive waits, so the rest
  // arrives in the middle of the call without a second thread.
  terminal().clock().Schedule(now_ns() + 2000 * kNsPerMs, [&] {
    peer().Send({0xD0, 0x00, 0x00, 0xFF, 0x2C});
  });
  Bytes got;
  uint32_t length;
  EXPECT_TRUE(Receive(&got, &length));
  EXPECT_EQ(got, kAck);
}

TEST_F(TransferTest, ReceiveReportsReadFailuresWithTheLastError) {
  struct Case {
    int failing_read;
    const char* message;
  };
  for (const Case& c : {Case{1, "Excep@K,1,[VYN] ReadFile3 failed 1F\r\n"},
                        Case{2, "Excep@K,1,[VYN] ReadFile4 failed 1F\r\n"}}) {
    terminal().ClearDebugLines();
    peer().Send(kAck);
    FaultPlan faults;
    // The first read fetches the length byte and the second the rest; each has its own message,
    // which tells the two failures apart.
    faults.FailNth(Call::kSerialRead, c.failing_read);
    Bytes got;
    uint32_t length;
    EXPECT_FALSE(Receive(&got, &length));
    EXPECT_EQ(debug_lines(), std::vector<std::string>{c.message});
    // Bytes received but not read would otherwise stand in front of the next case's packet.
    SerPurgeRx();
  }
}

TEST_F(TransferTest, ReceiveFailsOnAClosedPort) {
  ASSERT_TRUE(SerClose());
  Bytes got;
  uint32_t length;
  EXPECT_FALSE(Receive(&got, &length));
}

TEST_F(TransferTest, TimedReceiveOfNothingSucceedsEmptyAndRestoresTheTimeout) {
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  const uint64_t start = now_ns();
  EXPECT_TRUE(SerReceiveWithTimeout(buffer, &length, 32));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], 0);
  // The 32 ms are split into 10 x 1 + 22, which is exactly 32 ms for the one length byte
  // requested.
  EXPECT_EQ(now_ns() - start, 32 * kNsPerMs);
  EXPECT_EQ(SerGetReadTimeout(), 850u);
  EXPECT_EQ(line().timeouts().read_total_multiplier_ms, 10u)
      << "the sum is restored, not the split";
  EXPECT_EQ(line().timeouts().read_total_constant_ms, 840u);
}

TEST_F(TransferTest, TimedReceiveLeavesEqualTimeoutsAlone) {
  ASSERT_TRUE(SerSetReadTimeout(32));
  // Created after the timeout was set, so it would count a change made by the receive itself, on
  // the way in or when restoring.
  FaultPlan faults;
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  EXPECT_TRUE(SerReceiveWithTimeout(buffer, &length, 32));
  EXPECT_EQ(faults.Count(Call::kSerialSetTimeouts), 0);
}

TEST_F(TransferTest, TimedReceiveReturnsAShortPacketWithItsShortLength) {
  peer().Send({0x10, 0xF3, 0x00});
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  // The length byte 0x10 promises 17 more bytes and two come. This still counts as success, so a
  // caller has to compare the length with the first byte to notice a short packet.
  EXPECT_TRUE(SerReceiveWithTimeout(buffer, &length, 32));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(buffer[1], 0xF3);
}

TEST_F(TransferTest, TimedReceiveReadsAWholePacket) {
  peer().Send(kAck);
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  EXPECT_TRUE(SerReceiveWithTimeout(buffer, &length, 10));
  EXPECT_EQ(Bytes(buffer, buffer + length), kAck);
}

TEST_F(TransferTest, TimedReceiveReportsAFailedRead) {
  FaultPlan faults;
  faults.FailNth(Call::kSerialRead, 1);
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  EXPECT_FALSE(SerReceiveWithTimeout(buffer, &length, 32));
  EXPECT_EQ(length, 0u);
  // The old timeout is put back on the failure path too; otherwise later reads would run with 32
  // ms.
  EXPECT_EQ(SerGetReadTimeout(), 850u);
}

TEST_F(TransferTest, DownloadReceiveOfNothingSucceedsAfterFiveSeconds) {
  SetPortLogMode(kPortLogDebugger);
  uint8_t buffer[16] = {};
  const uint64_t start = now_ns();
  // Silence is reported as success, and the function hands back no count, so a caller has to look
  // into the buffer to see whether anything came.
  EXPECT_TRUE(SerReceiveDnld(buffer, 1));
  EXPECT_EQ(now_ns() - start, 5000 * kNsPerMs);
  EXPECT_EQ(debug_lines(), std::vector<std::string>{"recv:\r\n"});
  EXPECT_EQ(SerGetReadTimeout(), 850u);
}

TEST_F(TransferTest, DownloadReceiveTakesWhatArrives) {
  peer().Send({0x15, 0x06});
  uint8_t buffer[16] = {};
  // Ten bytes are requested and two arrive; that is enough for success.
  EXPECT_TRUE(SerReceiveDnld(buffer, 10));
  EXPECT_EQ(buffer[0], 0x15);
  EXPECT_EQ(buffer[1], 0x06);
}

TEST_F(TransferTest, BytesAtAnotherSpeedAreLost) {
  // Changes the peer's speed alone; the port stays at 9600, so bytes are lost in both directions.
  line().SetPeerBaud(115200);
  peer().Send(kAck);
  uint8_t buffer[1024] = {};
  uint32_t length = 0;
  // The receive cannot tell a wrong speed from a silent peer: both give success with length 0.
  EXPECT_TRUE(SerReceiveWithTimeout(buffer, &length, 32));
  EXPECT_EQ(length, 0u);
  for (const sim::WireByte& byte : line().wire()) EXPECT_FALSE(byte.delivered);

  ASSERT_TRUE(SerSend(kAck.data(), 6));
  terminal().clock().AdvanceBy(10 * kNsPerMs);
  EXPECT_TRUE(peer().received.empty());
}

// ---- Port log ----

class PortLogTest : public TransferTest {};

TEST_F(PortLogTest, DebuggerModeWritesSendAndReceiveLines) {
  SetPortLogMode(kPortLogDebugger);
  EXPECT_TRUE(SerSend(kAck.data(), 6));
  // The packet is fetched in two reads, yet the log shows it as one line.
  peer().Send(kAck);
  Bytes got;
  uint32_t length;
  ASSERT_TRUE(Receive(&got, &length));
  EXPECT_EQ(debug_lines(),
            (std::vector<std::string>{"send:04 D0 00 00 FF 2C\r\n", "recv:04 D0 00 00 FF 2C\r\n"}));
}

TEST_F(PortLogTest, FileModeCreatesTheFileAndAppends) {
  // Choosing the mode does not create the file yet; the first logged transfer does, and the second
  // adds its line at the end.
  SetPortLogMode(kPortLogFile);
  EXPECT_FALSE(terminal().files().Exists("\\VynPortLog.txt"));
  EXPECT_TRUE(SerSend(kAck.data(), 6));
  EXPECT_TRUE(terminal().files().Exists("\\VynPortLog.txt"));
  EXPECT_TRUE(SerSend(kAck.data(), 2));
  EXPECT_EQ(terminal().files().Content("\\VynPortLog.txt"),
            "send:04 D0 00 00 FF 2C\r\nsend:04 D0\r\n");
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(PortLogTest, UnopenableFileLosesTheLineButNotTheTransfer) {
  SetPortLogMode(kPortLogFile);
  // The log is a side channel: when its file cannot be opened, the send still returns true.
  terminal().files().FailOpen("\\VynPortLog.txt");
  EXPECT_TRUE(SerSend(kAck.data(), 6));
  EXPECT_FALSE(terminal().files().Exists("\\VynPortLog.txt"));
}

TEST_F(PortLogTest, OtherModesLogNowhere) {
  // Values on either side of the two valid modes are accepted and simply switch the log off.
  for (int32_t mode : {0, 3, -1}) {
    SetPortLogMode(mode);
    EXPECT_TRUE(SerSend(kAck.data(), 6));
  }
  EXPECT_TRUE(debug_lines().empty());
  EXPECT_FALSE(terminal().files().Exists("\\VynPortLog.txt"));
}

TEST_F(PortLogTest, EmptyTransferLogsThePrefixAlone) {
  SetPortLogMode(kPortLogDebugger);
  EXPECT_TRUE(SerSend(kAck.data(), 0));
  EXPECT_EQ(debug_lines(), std::vector<std::string>{"send:\r\n"});
}

TEST_F(PortLogTest, TimedOutWriteSucceedsAndLogsWhatWasWritten) {
  SetPortLogMode(kPortLogDebugger);
  // More than the transmit buffer and what 100 ms at 9600 bit/s can drain.
  Bytes big(sim::SerialLine::kTransmitBufferBytes + 200, 0x55);
  // 100 ms at 9600 bit/s drain about 96 bytes, fewer than the 200 that exceed the buffer, so the
  // write times out. It still returns true, and the log is where the shortfall shows.
  EXPECT_TRUE(SerSend(big.data(), static_cast<uint32_t>(big.size())));
  size_t logged = 0;
  // Turns a line's length back into its byte count: 5 characters of prefix, 3 per byte less the
  // last space, 2 for the line end. "send:04 D0" with its line end has 12 characters, and (12 - 5
  // - 2 + 1) / 3 = 2.
  for (const std::string& line : debug_lines()) logged += (line.size() - 5 - 2 + 1) / 3;
  EXPECT_LT(logged, big.size());
  EXPECT_EQ(logged, line().Sent(Direction::kHostToPeer).size());
}

TEST_F(PortLogTest, LongSendIsSplitOverLinesThatFitTheBuffer) {
  SetPortLogMode(kPortLogDebugger);
  Bytes bytes(700);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  EXPECT_TRUE(SerSend(bytes.data(), static_cast<uint32_t>(bytes.size())));
  const std::vector<std::string> lines = debug_lines();
  ASSERT_EQ(lines.size(), 3u);
  // A full line holds 339 bytes: 5 + 1016 + 2 = 1023 characters. The 700 bytes therefore split
  // into 339 + 339 + 22.
  EXPECT_EQ(lines[0].size(), 5 + 3 * 339 - 1 + 2u);
  EXPECT_EQ(lines[0].substr(0, 14), "send:00 01 02 ");
  // Each line repeats the prefix and goes on where the last one stopped: 339 - 256 = 0x53, and the
  // third line starts at byte 678, which is 0xA6.
  EXPECT_EQ(lines[1].substr(0, 8), "send:53 ");  // byte 339
  EXPECT_EQ(lines[2], "send:A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB\r\n");
}

// ---- The raw pass-through ----

TEST_F(TransferTest, PassThroughSendsRawBytesAndReturnsTheReply) {
  // Lets CTS follow RTS; without it the exchange fails before a byte is sent, as the next test
  // shows.
  peer().FollowRts();
  peer().on_byte = [&](uint8_t) {
    // Answers once, when the third and last command byte has arrived.
    if (peer().received.size() == 3) peer().Send(kAck);
  };
  const uint8_t command[] = {0xAA, 0xBB, 0xCC};
  uint8_t reply[256] = {};
  int32_t reply_length = 0;
  EXPECT_EQ(LSCHwSendReceiveCommandData(command, 3, reply, &reply_length), LscResultSuccess);
  EXPECT_EQ(peer().received, (Bytes{0xAA, 0xBB, 0xCC})) << "no framing is added";
  EXPECT_EQ(reply_length, 6);
  EXPECT_EQ(Bytes(reply, reply + 6), kAck);
  EXPECT_FALSE(line().rts());
}

TEST_F(TransferTest, PassThroughFailsAtTheFirstFailingStep) {
  const uint8_t command[] = {0xAA};
  uint8_t reply[256] = {};
  int32_t reply_length = 0;
  // FollowRts is not called here, so CTS stays off and the exchange ends at the RTS step.
  EXPECT_EQ(LSCHwSendReceiveCommandData(command, 1, reply, &reply_length), LscResultCommFailed)
      << "no CTS";
  EXPECT_TRUE(line().rts()) << "RTS stays raised";
  EXPECT_TRUE(peer().received.empty());

  ASSERT_TRUE(SerClose());
  FaultPlan faults;
  EXPECT_EQ(LSCHwSendReceiveCommandData(command, 1, reply, &reply_length), LscResultCommFailed);
  EXPECT_EQ(faults.Count(Call::kSerialSetRts), 0) << "a closed port fails at the first step";
}

// A request without its buffers or with a negative length is refused before
// anything happens: no byte on the wire, no line change, no wait, the outputs
// as they were. Any other length goes out whole.
TEST_F(TransferTest, PassThroughRefusesARequestWithoutItsBuffersAndTouchesNothing) {
  peer().FollowRts();
  uint8_t command[2000] = {0xAA};
  uint8_t reply[256];
  int32_t reply_length = 0;
  struct Case {
    const char* name;
    const uint8_t* command;
    int32_t length;
    uint8_t* reply;
    int32_t* reply_length;
  };
  const Case cases[] = {
      {"negative length", command, -1, reply, &reply_length},
      {"most negative length", command, INT32_MIN, reply, &reply_length},
      {"null command", nullptr, 1, reply, &reply_length},
      {"null reply", command, 1, nullptr, &reply_length},
      {"null reply length", command, 1, reply, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(reply, 0xEE, sizeof reply);
    reply_length = 0x5A5A;
    FaultPlan calls;
    const uint64_t start = now_ns();
    EXPECT_EQ(LSCHwSendReceiveCommandData(c.command, c.length, c.reply, c.reply_length),
              LscResultCommFailed);
    EXPECT_EQ(now_ns(), start);
    EXPECT_EQ(calls.Count(Call::kSerialSetRts), 0);
    EXPECT_TRUE(line().wire().empty());
    EXPECT_EQ(reply_length, 0x5A5A);
    EXPECT_EQ(Bytes(reply, reply + sizeof reply), Bytes(sizeof reply, 0xEE));
  }
  for (const int32_t length : {1024, 1025, 2000}) {
    SCOPED_TRACE(length);
    peer().received.clear();
    peer().on_byte = [&](uint8_t) {
      if (peer().received.size() == static_cast<size_t>(length)) peer().Send(kAck);
    };
    EXPECT_EQ(LSCHwSendReceiveCommandData(command, length, reply, &reply_length), LscResultSuccess);
    EXPECT_EQ(peer().received, Bytes(command, command + length));
    EXPECT_EQ(reply_length, 6);
  }
}

// A 257-byte reply does not fit the caller's 256 bytes: it is refused whole,
// and the next exchange gets its own reply, not the rest of this one.
TEST_F(TransferTest, PassThroughRefusesAReplyLongerThanTheCallersBuffer) {
  peer().FollowRts();
  // Each exchange sends one command byte, so this counts exchanges: the first is answered with 257
  // bytes, the second with kAck.
  int sends = 0;
  peer().on_byte = [&](uint8_t) {
    if (++sends == 1) peer().Send(LongestPacket());
    if (sends == 2) peer().Send(kAck);
  };
  const uint8_t command[] = {0xAA};
  uint8_t reply[256];
  std::memset(reply, 0xEE, sizeof reply);
  int32_t reply_length = 0x5A5A;
  EXPECT_EQ(LSCHwSendReceiveCommandData(command, 1, reply, &reply_length), LscResultCommFailed);
  // Nothing is copied in part: the length and all 256 bytes of the buffer keep their earlier
  // values.
  EXPECT_EQ(reply_length, 0x5A5A);
  EXPECT_EQ(Bytes(reply, reply + sizeof reply), Bytes(sizeof reply, 0xEE));

  // Success with kAck shows that the refused reply was taken off the line completely; a leftover
  // byte would be read as the length byte here.
  EXPECT_EQ(LSCHwSendReceiveCommandData(command, 1, reply, &reply_length), LscResultSuccess);
  EXPECT_EQ(Bytes(reply, reply + reply_length), kAck);
}

}  // namespace
}  // namespace vyn::test

// The faults the scan engine model can show, each as the driver meets it.
#include <gtest/gtest.h>

#include <string>

#include "sim/engine/scan_engine.h"
#include "support/driver_messages.h"
#include "support/engine_test.h"

namespace vyn::test {
namespace {

using engine::EngineFaults;
using engine::EngineScenario;
using engine::FallBack;
using engine::Occurrence;
using sim::kNsPerMs;
using sim::ModemLine;

// The leading 0x07 is the packet's own length, which Command() relies on. The engine files the
// packet under opcode 0xC6, and once taken it shows as parameter 0x30 holding 0x01.
const Bytes kParameterSend = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x30, 0x01};

class EngineFaultsTest : public EngineTest {
 protected:
  // Everything but the faults keeps its default. Each call is a fresh start, so a test may call it
  // in a loop and have occurrences and debug lines counted from nothing again.
  void StartWith(const EngineFaults& faults) {
    EngineScenario scenario;
    scenario.faults = faults;
    Start(scenario);
  }
  // The size handed on is the packet's first byte, so a packet must begin with its true length.
  // Unlike Exchange(), this sends again after a refusal, up to kCommandAttempts times.
  bool Command(const Bytes& packet) { return TranceiveCommand(packet.data(), packet[0]); }
};

TEST_F(EngineFaultsTest, SilentEngineRecordsPacketsButNeverAnswersNorRaisesCts) {
  StartWith({.silent = true});
  EXPECT_FALSE(SerSetRTS());
  EXPECT_TRUE(SerClearRTS(0));
  EXPECT_EQ(Exchange(kSpeedCommand), std::nullopt);
  EXPECT_EQ(ChangeTime(ModemLine::kCts, true), std::nullopt);
  // Receiving and acting are counted apart: the packet is recorded, yet no parameter is stored and
  // the speed stays as it was.
  EXPECT_EQ(engine().counts().packets, 1u);
  EXPECT_EQ(engine().counts().replies, 0u);
  EXPECT_EQ(engine().Parameter(0x9C), std::nullopt) << "a silent engine takes nothing";
  EXPECT_EQ(engine().baud(), 9600u);
}

TEST_F(EngineFaultsTest, WithoutCtsItStillAnswersWhatReachesIt) {
  StartWith({.no_cts = true});
  EXPECT_FALSE(SerSetRTS());
  EXPECT_TRUE(SerClearRTS(0));
  // The handshake above failed, but the exchange still gets its acknowledgement, so a missing CTS
  // alone does not keep packets from the engine.
  EXPECT_EQ(Exchange(kParameterSend), kAckPacket);
  EXPECT_EQ(ChangeTime(ModemLine::kCts, true), std::nullopt);
}

TEST_F(EngineFaultsTest, LateCtsMissesTheDriversWait) {
  StartWith({.cts_late_ns = 1500 * kNsPerMs});
  // Taken before RTS goes up, so the search for the CTS change starts there and the expected time
  // below counts from the same instant.
  const uint64_t raised = now_ns();
  EXPECT_FALSE(SerSetRTS()) << "the driver waits 1000 ms";
  // The failed wait ended about 1000 ms after `raised`. Another 1000 ms brings the clock to about
  // 2000 ms, past the 1500 ms delay plus the usual latency; without this step CTS would not have
  // risen yet.
  terminal().clock().AdvanceBy(1000 * kNsPerMs);  // RTS stays up after the failed wait
  EXPECT_EQ(ChangeTime(ModemLine::kCts, true, raised),
            raised + engine().scenario().cts_latency_ns + 1500 * kNsPerMs);
}

TEST_F(EngineFaultsTest, BadReplyChecksumHitsTheRepliesItIsSetFor) {
  struct Case {
    Occurrence occurrence;
    std::vector<bool> answered;  // per exchange
  };
  for (const Case& c : {Case{Occurrence::Always(), {false, false, false}},
                        Case{Occurrence::Only(2), {true, false, true}}}) {
    StartWith({.bad_reply_checksum = c.occurrence});
    for (size_t i = 0; i < c.answered.size(); ++i) {
      EXPECT_EQ(Exchange(kParameterSend).has_value(), c.answered[i]) << i;
    }
    // Three for Always() and one for Only(2). Each bad reply leaves one debug line, which also
    // shows that Exchange() sends just once.
    const size_t bad = static_cast<size_t>(std::count(c.answered.begin(), c.answered.end(), false));
    EXPECT_EQ(debug_lines(), std::vector<std::string>(bad, kInvalidSum));
    EXPECT_EQ(engine().Parameter(0x30), 0x01) << "the engine took the packet; its reply was bad";
  }
}

TEST_F(EngineFaultsTest, RefusedParameterSendIsAnsweredOtherwiseAndChangesNothing) {
  StartWith({.refuse_parameters = Occurrence::Always()});
  // Each attempt is refused in turn, so the debug lines and the engine's count of 0xC6 packets
  // both reach kCommandAttempts before the driver gives up.
  EXPECT_FALSE(Command(kParameterSend));
  EXPECT_EQ(debug_lines(), std::vector<std::string>(kCommandAttempts, kUnexpectedAck));
  EXPECT_EQ(engine().ReceivedWithOpcode(0xC6), static_cast<uint32_t>(kCommandAttempts));
  EXPECT_EQ(engine().Parameter(0x30), std::nullopt);
  EXPECT_EQ(Exchange(kRevisionRequest).has_value(), true) << "other requests are answered";

  // Only the second send from now, with a refusal of the scenario's choice.
  SetFaults({.refuse_parameters = Occurrence::Only(2), .refusal_reply = {0x04, 0xD0, 0x04, 0x00}});
  // Setting the faults starts the count again: the refused attempts above do not use up Only(2),
  // and this send is number one.
  EXPECT_EQ(Exchange(kParameterSend), kAckPacket);
  EXPECT_EQ(Exchange(kParameterSend), (Bytes{0x04, 0xD0, 0x04, 0x00}));
  EXPECT_EQ(Exchange(kParameterSend), kAckPacket);
}

TEST_F(EngineFaultsTest, SpeedCommandRefusedLeavesTheEngineAt9600) {
  StartWith({.refuse_parameters = Occurrence::Only(1)});
  // Only an acknowledgement is ruled out; the form of the refusal is left to the scenario's
  // default.
  EXPECT_NE(Exchange(kSpeedCommand), kAckPacket);
  // Gives a speed change that would follow the reply time to happen, so the check below does not
  // merely look too early.
  terminal().clock().AdvanceBy(10 * kNsPerMs);
  EXPECT_EQ(engine().baud(), 9600u);
}

TEST_F(EngineFaultsTest, RevisionReplyOfAChosenLength) {
  struct Case {
    int32_t length;
    std::string text;
  };
  const std::string revision = "Ver. TM06J03k";
  // The revision has 13 characters, so eleven copies make 143 and the cut to 140 drops the last
  // three. The engine is expected to repeat its text in the same way to fill a longer reply.
  std::string long_text;
  while (long_text.size() < 140) long_text += revision;
  long_text.resize(140);
  for (const Case& c : {Case{0, ""}, Case{5, "Ver. "}, Case{140, long_text}}) {
    SCOPED_TRACE(c.length);
    EngineScenario scenario;
    scenario.revision = revision;
    scenario.faults.revision_length = c.length;
    Start(scenario);
    // The length byte counts the four header bytes and the text, so 5 characters give 9 and 140
    // give 144.
    Bytes expected = {static_cast<uint8_t>(4 + c.length), 0xA3, 0x00, 0x00};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    EXPECT_EQ(Exchange(kRevisionRequest), expected);
  }
}

TEST_F(EngineFaultsTest, FallsBackTo9600AfterTheChosenEvent) {
  struct Case {
    FallBack fall_back;
    std::vector<Bytes> answered_at_115200;  // the last of these triggers it
  };
  // AfterPackets(2) counts packets of either kind. In the other case two parameter sends pass
  // first, to show that only the revision request sets it off.
  for (const Case& c : {Case{FallBack::AfterPackets(2), {kParameterSend, kRevisionRequest}},
                        Case{FallBack::AfterRevisionRequest(),
                             {kParameterSend, kParameterSend, kRevisionRequest}}}) {
    SCOPED_TRACE(static_cast<int>(c.fall_back.when));
    Start();
    MoveTo115200();
    // Set after the move to 115200, so the packets of the move itself are not counted towards the
    // fall back.
    SetFaults({.fall_back = c.fall_back});
    for (size_t i = 0; i < c.answered_at_115200.size(); ++i) {
      // The triggering packet must be answered too: the engine changes speed only after that
      // reply.
      EXPECT_NE(Exchange(c.answered_at_115200[i]), std::nullopt) << i;
    }
    EXPECT_EQ(Exchange(kParameterSend), std::nullopt) << "back at 9600";
    // The engine has dropped to 9600 while the driver's port is still at 115200. Once the port
    // follows, the two understand each other again.
    ASSERT_TRUE(SerSetBaudrate(kBaud9600));
    EXPECT_EQ(Exchange(kParameterSend), kAckPacket);
    MoveTo115200();
    EXPECT_EQ(Exchange(kRevisionRequest).has_value(), true) << "it falls back only once";
  }
}

TEST_F(EngineFaultsTest, FocusMoveNeverAnswered) {
  StartWith({.focus_move_silent = true});
  // The last byte is the t of the wait below: 3 gives 300 ms.
  const Bytes focus_move = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3, 3};
  const uint64_t start = now_ns();
  // The driver waits t x 100 ms and takes the silence as an empty reply.
  EXPECT_EQ(Exchange(focus_move), Bytes{});
  EXPECT_GE(now_ns() - start, 300 * kNsPerMs);
  EXPECT_EQ(engine().counts().replies, 0u);
  EXPECT_EQ(engine().SpecialArguments(0xF3), Bytes{3});
}

TEST_F(EngineFaultsTest, FaultsSwitchMidTest) {
  Start();
  ASSERT_TRUE(SerSetRTS());
  const uint64_t switched = now_ns();
  SetFaults({.silent = true});
  // The search begins at the switch and finds the fall at that very instant: CTS drops with the
  // change of faults, without the clock moving on.
  EXPECT_EQ(ChangeTime(ModemLine::kCts, false, switched), switched) << "a silent engine lets go";
  ASSERT_TRUE(SerClearRTS(0));
  EXPECT_EQ(Exchange(kParameterSend), std::nullopt);
  // Empty faults bring the same engine back without a new start.
  SetFaults({});
  EXPECT_TRUE(SerSetRTS());
  ASSERT_TRUE(SerClearRTS(0));
  EXPECT_EQ(Exchange(kParameterSend), kAckPacket);
}

}  // namespace
}  // namespace vyn::test

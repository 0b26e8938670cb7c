/*
 * Checks how the driver and the engine agree on 115200 baud, and how the engine's revision text is
 * read. Negotiation first sends the speed command at 9600; without an acknowledgement it moves the
 * port to 115200 and asks for the revision, and it makes this pass at most twice. The tests start
 * a simulated engine with chosen faults and compare event records, debug lines and what the engine
 * received. The revision reader and its exported form are then tested for their buffer limits, and
 * the last test repeats the negotiation across power cycles.
 */
#include "protocol/negotiation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VynHw.h"
#include "board/map_io.h"
#include "board/power_lines.h"
#include "support/driver_messages.h"
#include "support/engine_test.h"
#include "support/fault_plan.h"
#include "support/stray_byte.h"

namespace vyn::test {
namespace {

using engine::EngineFaults;
using engine::EngineScenario;
using engine::Occurrence;
using platform::Call;
using Lines = std::vector<std::string>;

const std::string kFwOk = "Excep@K,1,[VYN] fw ok\r\n";
const std::string kUnexpectedLength = "Excep@K,1,[VYN] get fwver unexpected length\r\n";
const std::string kFwDoesNotWork = "Excep@K,1,[VYN] Fw does not work. skip get fw version\r\n";
// Fills buffers before a call, so that bytes the driver did not write can be recognised.
constexpr uint8_t kUntouched = 0xEE;
// Room behind a buffer's stated size, where an overrun would show.
constexpr size_t kGuardBytes = 16;

// The revision as an engine of `length` bytes repeats it.
std::string RepeatedRevision(const std::string& revision, size_t length) {
  // Whole copies are added until the text is long enough, then the surplus is cut. Length 0 gives
  // an empty text; for any other length the revision must not be empty, or the loop would not end.
  std::string text;
  while (text.size() < length) text += revision;
  return text.substr(0, length);
}

class NegotiationTest : public EngineTest {
 protected:
  // Starts an engine that differs from the default only in its faults. Tests call it once for each
  // row, so the engine's counts belong to that row alone.
  void StartWith(const EngineFaults& faults) {
    EngineScenario scenario;
    scenario.faults = faults;
    Start(scenario);
  }
};

TEST_F(NegotiationTest, EngineAt9600IsMovedInOneExchange) {
  Start();
  const EventWatch events;
  EXPECT_TRUE(NegotiateBaudrate());
  // Event 4147 opens a negotiation and 4148 closes it, with 0 for success and 1 for failure. No
  // revision events lie between them, since the speed command was acknowledged at once.
  EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4147), Event(4148, 0, 0)}));
  EXPECT_EQ(debug_lines(), Lines{});
  ASSERT_EQ(engine().received().size(), 1u);
  EXPECT_EQ(engine().received()[0].bytes, Framed(kSpeedCommand));
  EXPECT_EQ(g_state.BaudRate, kBaud9600) << "the caller moves the port";
  EXPECT_EQ(line().settings().baud_rate, kBaud9600);

  // The caller's part, done here by the test. The revision can be read at the new speed only if
  // the engine has really moved.
  ASSERT_TRUE(SerSetBaudrate(kBaud115200));
  uint8_t revision[kModuleRevisionBytes] = {};
  uint32_t length = 0;
  GetFirmwareVersion(revision, &length);
  EXPECT_EQ(std::string(revision, revision + length), engine().scenario().revision);
}

// A byte left over from 9600 is purged after the move to 115200, so that
// it is not read as the start of the revision reply.
TEST_F(NegotiationTest, EngineAlreadyAt115200IsRecognisedByItsRevision) {
  for (const bool stray_byte : {false, true}) {
    SCOPED_TRACE(stray_byte ? "a byte left over at 9600" : "a clean line");
    EngineScenario scenario;
    scenario.starts_at_115200 = true;
    Start(scenario);
    FaultPlan plan;
    if (stray_byte) {
      // The second speed setting is the move to 115200.
      plan.BeforeEach(Call::kSerialSetSettings, [this](int n) {
        // The first setting is 9600, so the byte is left just as the port changes speed.
        if (n == 2) LeaveStrayByte(terminal(), kStrayByte);
      });
    }
    const EventWatch events;
    EXPECT_TRUE(NegotiateBaudrate());
    // Events 4153 and 4154 come from reading the revision, which is the probe at 115200.
    EXPECT_EQ(events.Records(),
              (std::vector<EventRecord>{Event(4147), Event(4153), Event(4154), Event(4148, 0, 0)}));
    EXPECT_EQ(debug_lines(), Lines{kFwOk});
    EXPECT_EQ(g_state.BaudRate, kBaud115200);
    EXPECT_EQ(g_state.ModuleRevisionLength, 0u) << "the probe's revision is not stored";
    EXPECT_EQ(engine().ReceivedWithOpcode(0xC6), 0u) << "the 9600 command never reached it";
    EXPECT_EQ(engine().ReceivedWithOpcode(0xA3), 1u);
  }
}

TEST_F(NegotiationTest, EngineThatWillNotMoveFailsAfterTwoPasses) {
  struct Case {
    const char* name;
    EngineFaults faults;
    Lines messages;
    uint32_t speed_commands_received;
    uint64_t least_wire_time_s;  // the waits for CTS and for replies that never come
  };
  // One speed command for each of the two passes: the negotiation does not repeat it within a
  // pass. A silent engine gives no message, while a refusing one gives one message per pass.
  const Case cases[] = {
      {"silent", {.silent = true}, {}, 2, 20},
      {"refusing",
       {.refuse_parameters = Occurrence::Always()},
       {kUnexpectedAck, kUnexpectedAck},
       2,
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.faults);
    const EventWatch events;
    const uint64_t start = now_ns();
    EXPECT_FALSE(NegotiateBaudrate());
    // Two pairs of 4153 and 4154, one for each pass's probe, and then the failure.
    EXPECT_EQ(events.Records(),
              (std::vector<EventRecord>{Event(4147), Event(4153), Event(4154), Event(4153),
                                        Event(4154), Event(4148, 0, 1)}));
    EXPECT_EQ(debug_lines(), c.messages);
    EXPECT_EQ(engine().received().size(), c.speed_commands_received)
        << "the revision probes at 115200 never reach an engine at 9600";
    EXPECT_EQ(g_state.BaudRate, kBaud115200) << "left at the last speed set";
    // Both passes waited out their replies in full, in simulated time.
    EXPECT_GT(now_ns() - start, c.least_wire_time_s * sim::kNsPerSecond);
  }
}

TEST_F(NegotiationTest, SpeedThatCannotBeSetEndsThePass) {
  Start();
  FaultPlan faults;
  // Only the first setting fails, the one for 9600 in the first pass. The second pass runs
  // undisturbed and succeeds.
  faults.FailNth(Call::kSerialSetSettings, 1);
  const EventWatch events;
  EXPECT_TRUE(NegotiateBaudrate());
  // No 4153 or 4154 here: the failed pass did not go on to the revision probe either.
  EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4147), Event(4148, 0, 0)}));
  EXPECT_EQ(engine().received().size(), 1u) << "the first pass sent nothing";
}

TEST_F(NegotiationTest, RevisionTextIsReadAndCutToItsBuffer) {
  const std::string revision = EngineScenario{}.revision;
  struct Case {
    int32_t reply_text_bytes;  // -1: the revision as it is
    std::string expected;
    Lines messages;
    int purges;
  };
  // A reply without text is the one case that gives a message and a purge. 128 bytes fill the
  // buffer exactly; 140 are cut to 128 without a message.
  const Case cases[] = {
      {-1, revision, {}, 0},
      {0, "", {kUnexpectedLength}, 1},
      {128, RepeatedRevision(revision, 128), {}, 0},
      {140, RepeatedRevision(revision, 128), {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply_text_bytes);
    StartWith({.revision_length = c.reply_text_bytes});
    // No fault is planned; the object only counts the platform calls.
    FaultPlan counts;
    const EventWatch events;
    uint8_t destination[kModuleRevisionBytes + kGuardBytes];
    std::memset(destination, kUntouched, sizeof destination);
    // A value no reply can give, so the length checked below must have been written by the call.
    uint32_t length = 0xDEAD;
    EXPECT_TRUE(GetFirmwareVersion(destination, &length));
    EXPECT_EQ(length, c.expected.size());
    EXPECT_EQ(std::string(destination, destination + length), c.expected);
    // Behind a received text nothing of an earlier one stays; without a text
    // the buffer is as it was.
    const uint8_t behind = length != 0 ? 0 : kUntouched;
    // With 128 bytes of text the loop has nothing to check; with none it checks the whole buffer
    // for the marker.
    for (size_t i = length; i < kModuleRevisionBytes; ++i) {
      EXPECT_EQ(destination[i], behind) << "byte " << i << " after the text";
    }
    // Index 128 is the first guard byte, the one a terminator written behind a full text would
    // hit.
    EXPECT_EQ(destination[kModuleRevisionBytes], kUntouched) << "nothing beyond 128 bytes";
    EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4153), Event(4154)}));
    EXPECT_EQ(debug_lines(), c.messages);
    EXPECT_EQ(counts.Count(Call::kSerialPurgeReceive), c.purges);
  }
}

// The text read before stays: the templates and special command 0x18 that
// follow the revision are chosen by it, whatever the length says.
TEST_F(NegotiationTest, NoRevisionReplyGivesLengthZeroKeepsTheTextAndPurges) {
  StartWith({.silent = true});
  FaultPlan counts;
  uint8_t destination[kModuleRevisionBytes];
  std::memset(destination, kUntouched, sizeof destination);
  uint32_t length = 0xDEAD;
  // The call returns true even without a reply. Only the length of zero tells the caller that no
  // text came.
  EXPECT_TRUE(GetFirmwareVersion(destination, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(std::vector<uint8_t>(destination, destination + kModuleRevisionBytes),
            std::vector<uint8_t>(kModuleRevisionBytes, kUntouched))
      << "the earlier revision is kept";
  EXPECT_EQ(debug_lines(), Lines{});
  EXPECT_EQ(counts.Count(Call::kSerialPurgeReceive), 1);
}

TEST_F(NegotiationTest, ExportHandsAFreshRevisionToTheCaller) {
  const std::string revision = EngineScenario{}.revision;
  struct Case {
    EngineFaults faults;
    std::string expected;
    int32_t result;
  };
  // Unlike the internal reader, the export reports a silent engine as a failure, and still leaves
  // an empty string in the caller's buffer.
  const Case cases[] = {
      {{}, revision, LscResultSuccess},
      {{.silent = true}, "", LscResultCommFailed},
      {{.revision_length = 200}, RepeatedRevision(revision, 128), LscResultSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.size());
    StartWith(c.faults);
    // The export refuses to ask an engine that is not marked as working, so the flag must be set
    // after each start.
    g_state.ModuleWorks = 1;
    char buffer[LscFirmwareVersionBufferSize + kGuardBytes];
    std::memset(buffer, kUntouched, sizeof buffer);
    EXPECT_EQ(LSCHwFWGetFirmwareVersion(buffer), c.result);
    // The buffer was filled with markers, so this comparison also shows that the text is
    // terminated, even when it is empty or has the full 128 characters.
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(static_cast<uint8_t>(buffer[LscFirmwareVersionBufferSize]), kUntouched);
    EXPECT_EQ(g_state.ModuleRevisionLength, 0u) << "the stored revision is not changed";
  }
}

TEST_F(NegotiationTest, ExportRefusesWhileTheEngineIsNotWorking) {
  Start();
  FaultPlan counts;
  char buffer[LscFirmwareVersionBufferSize];
  std::memset(buffer, kUntouched, sizeof buffer);
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(buffer), LscResultCommFailed);
  EXPECT_EQ(debug_lines(), Lines{kFwDoesNotWork});
  // A refusal leaves the buffer alone, whereas a silent engine gives an empty string. Callers must
  // look at the result before they read the text.
  EXPECT_EQ(static_cast<uint8_t>(buffer[0]), kUntouched);
  // The refusal comes before any use of the port: not even RTS or CTS is touched.
  for (const Call call : {Call::kSerialWrite, Call::kSerialRead, Call::kSerialSetRts,
                          Call::kSerialPurgeReceive, Call::kSerialGetModemStatus}) {
    EXPECT_EQ(counts.Count(call), 0) << platform::CallName(call);
  }
  EXPECT_EQ(engine().counts().packets, 0u);
}

// The whole road: the power sequence powers the engine through the board, and
// every power-on finds it at 9600 again.
using PowerSequenceTest = SimTest;

TEST_F(PowerSequenceTest, EngineIsNegotiatedAfterEveryPowerOn) {
  // The power lines are driven through the mapped registers, so the mapping must come before the
  // first power-on.
  ASSERT_TRUE(InitMapIo());
  for (int power_on = 1; power_on <= 2; ++power_on) {
    SCOPED_TRACE(power_on);
    MdlPowerOn();
    ASSERT_TRUE(terminal().engine().powered());
    const EventWatch events;
    EXPECT_TRUE(NegotiateBaudrate());
    EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4147), Event(4148, 0, 0)}));
    // Leaves the port at the higher speed, so that the second round starts from the state a real
    // session leaves behind.
    ASSERT_TRUE(SerSetBaudrate(kBaud115200));
    uint32_t length = 0;
    GetFirmwareVersion(g_state.ModuleRevision, &length);
    EXPECT_EQ(length, EngineScenario{}.revision.size());
    MdlPowerOff();
    // Each power-on finds the engine at 9600 again, so the driver's speed must go back as well.
    SerResetBaudrate();  // as the power-down does
    EXPECT_FALSE(terminal().engine().powered());
  }
  EXPECT_EQ(terminal().engine().counts().power_ons, 2u);
}

}  // namespace
}  // namespace vyn::test

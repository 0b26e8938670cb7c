// The parameter upload as the configuration exports drive it, against the
// engine model after a real bring-up.
#include "protocol/upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "VynHw.h"
#include "config/command_table.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "serial/port_log.h"
#include "support/acknowledged_values.h"
#include "support/fault_plan.h"
#include "support/lifecycle_test.h"
#include "support/scripted_peer.h"
#include "support/stray_byte.h"

namespace vyn::test {
namespace {

using sim::kNsPerMs;

const std::string kAckLine = "recv:04 D0 00 00 FF 2C\r\n";

class UploadTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    configuration_ = DefaultSettings();
    ASSERT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess);
    first_new_packet_ = engine().received().size();
  }

  // The packets the engine received since SetUp, each as its parameter byte
  // (byte 5), or its sub-command for a special command.
  std::vector<uint8_t> SentParameters() {
    std::vector<uint8_t> sent;
    const auto& received = engine().received();
    for (size_t i = first_new_packet_; i < received.size(); ++i) {
      const std::vector<uint8_t>& b = received[i].bytes;
      sent.push_back(b[5] == 0x4F ? b[6] : b[5]);
    }
    return sent;
  }

  // The table index of a normal command by its parameter number, or of a
  // special command by its sub-command.
  static uint32_t EntryIndex(uint8_t parameter) {
    for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
      if (g_state.CommandTable.Entry[i].Command[5] == parameter) return i;
    }
    return UINT32_MAX;
  }
  static uint32_t SpecialIndex(uint8_t sub_command) {
    for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
      const uint8_t* command = g_state.CommandTable.Entry[i].Command;
      if (command[5] == 0x4F && command[6] == sub_command) return i;
    }
    return UINT32_MAX;
  }

  LscConfiguration configuration_;
  size_t first_new_packet_ = 0;
};

TEST_F(UploadTest, NothingChangedStillRaisesAndDropsRts) {
  EventWatch events;
  const size_t changes = terminal().line().line_changes().size();
  EXPECT_TRUE(SendCommandToMdl());
  EXPECT_TRUE(SentParameters().empty());
  EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4149), Event(4150, 0, 0, 0, 0)}));
  const auto& line_changes = terminal().line().line_changes();
  ASSERT_GE(line_changes.size(), changes + 2);
  EXPECT_EQ(line_changes[changes].line, sim::ModemLine::kRts);
  EXPECT_TRUE(line_changes[changes].on);
}

TEST_F(UploadTest, EngineWithoutCtsFailsFiveBatchesInAboutFiveSeconds) {
  engine::EngineFaults faults;
  faults.no_cts = true;
  engine().SetFaults(faults);
  EventWatch events;
  const uint64_t start = now_ns();
  EXPECT_FALSE(SendCommandToMdl());
  std::vector<EventRecord> expected = {Event(4149)};
  for (int i = 0; i < 5; ++i) expected.push_back(Event(4150, 0, 3));
  expected.push_back(Event(4150, 0, 0, 0, 5));
  EXPECT_EQ(events.Records(), expected);
  EXPECT_EQ(CountLine(debug_lines(), "Excep@K,1,[VYN] sending normal set rts failed\r\n"), 5);
  EXPECT_EQ(CountLine(debug_lines(), "Excep@K,1,[VYN] sending normal retry\r\n"), 4);
  const uint64_t took = now_ns() - start;
  EXPECT_GT(took, 5000 * kNsPerMs);
  EXPECT_LT(took, 5100 * kNsPerMs);
}

TEST_F(UploadTest, TwoChangedEntriesGoBackToBackAndAreAcknowledgedInOrder) {
  configuration_.EnableFlags &= ~0x80u;    // parameter 0x06
  configuration_.Slot[0].CheckVerify = 1;  // parameter 0x30
  EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess);
  EXPECT_EQ(SentParameters(), (std::vector<uint8_t>{0x30, 0x06}));
  // Back to back: the second packet's first byte follows the first's last.
  const auto& received = engine().received();
  const uint64_t byte_ns = sim::SerialLine::ByteTimeNs(115200);
  EXPECT_EQ(received[first_new_packet_ + 1].time_ns - received[first_new_packet_].time_ns,
            9 * byte_ns);
  for (const uint8_t parameter : {uint8_t{0x30}, uint8_t{0x06}}) {
    const MdlCommandEntry& entry = g_state.CommandTable.Entry[EntryIndex(parameter)];
    EXPECT_FALSE(EntryChanged(entry)) << std::hex << int{parameter};
  }
  EXPECT_EQ(engine().Parameter(0x30), 1);
  EXPECT_EQ(engine().Parameter(0x06), 0);
}

// RTS stays up for what the batch still has on its way when the last packet
// is handed over: all of it when each write returns at once, only the last
// packet when each write waits until the port has sent the one before, as a
// port with a small transmit buffer does.
TEST_F(UploadTest, RtsDropsOnceTheBatchHasSurelyLeft) {
  for (const bool writes_wait : {false, true}) {
    SCOPED_TRACE(writes_wait ? "each write waits for the line" : "writes return at once");
    ASSERT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess);
    FaultPlan plan;
    if (writes_wait) {
      plan.BeforeEach(platform::Call::kSerialWrite, [this](int) {
        auto lock = terminal().Lock();
        const uint64_t line_free = terminal().line().port_transmit_free_ns();
        if (line_free > now_ns()) terminal().clock().AdvanceTo(line_free);
      });
    }
    LscConfiguration changed = configuration_;
    changed.EnableFlags = 0;  // many normal commands change
    const size_t first_change = terminal().line().line_changes().size();
    ASSERT_EQ(LSCHwSetConfiguration(&changed), LscResultSuccess);

    uint64_t last_byte_end = 0;
    for (const sim::WireByte& byte : terminal().line().wire()) {
      if (byte.direction == sim::Direction::kHostToPeer) last_byte_end = byte.end_ns;
    }
    // The batch's RTS drop: the first after the last rise before its end.
    const auto& changes = terminal().line().line_changes();
    size_t rise = first_change;
    for (size_t i = first_change; i < changes.size(); ++i) {
      if (changes[i].line == sim::ModemLine::kRts && changes[i].on &&
          changes[i].time_ns < last_byte_end) {
        rise = i;
      }
    }
    uint64_t rts_drop = 0;
    for (size_t i = rise; i < changes.size() && rts_drop == 0; ++i) {
      if (changes[i].line == sim::ModemLine::kRts && !changes[i].on) rts_drop = changes[i].time_ns;
    }
    EXPECT_GE(rts_drop, last_byte_end) << "never before the last byte is out";
    EXPECT_LT(rts_drop - last_byte_end, 3 * kNsPerMs) << "and not much later";
  }
}

// After the refused reply the replies to the rest of the batch are taken off
// the line whole, and the retry follows them at once: no more waiting than
// for the replies that were on their way.
TEST_F(UploadTest, WrongAcknowledgementInTheMiddleOfABatch) {
  // Five normal commands change; the engine refuses the third.
  configuration_.EnableFlags &= ~(0x1u | 0x2u | 0x80u | 0x100u | 0x400u);
  engine::EngineFaults faults;
  faults.refuse_parameters = engine::Occurrence::Only(3);
  engine().SetFaults(faults);
  ASSERT_EQ(LSCHwSetPortLog(kPortLogDebugger), LscResultSuccess);
  EventWatch events;
  EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess) << "the retry succeeds";
  LSCHwSetPortLog(kPortLogOff);
  // Table order: 0x00, 0x09, 0x06, 0x07, 0x0B.
  const std::vector<uint8_t> first_try = {0x00, 0x09, 0x06, 0x07, 0x0B};
  const std::vector<uint8_t> retry = {0x06, 0x07, 0x0B};
  std::vector<uint8_t> expected = first_try;
  expected.insert(expected.end(), retry.begin(), retry.end());
  EXPECT_EQ(SentParameters(), expected);

  const std::vector<EventRecord> records = events.Records();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[1], Event(4150, 0, 7, EntryIndex(0x06), 7));
  EXPECT_EQ(records[2], Event(4150, 0, 0x05, 0xD1, 0x00, 0x00, 0x01, 0xFF))
      << "the first six bytes of the rejected reply";
  EXPECT_EQ(records.back(), Event(4150, 0, 0, 0, 1));

  const std::vector<std::string> lines = debug_lines();
  const auto refused =
      std::find(lines.begin(), lines.end(), "Excep@K,1,[VYN] receiving normal unexpected ack\r\n");
  ASSERT_NE(refused, lines.end());
  ASSERT_GE(std::distance(refused, lines.end()), 4);
  EXPECT_EQ(
      std::vector<std::string>(refused + 1, refused + 4),
      (std::vector<std::string>{kAckLine, kAckLine, "Excep@K,1,[VYN] sending normal retry\r\n"}))
      << "the replies of the fourth and fifth packets, each whole";

  const uint64_t retry_ns = engine().received()[first_new_packet_ + first_try.size()].time_ns;
  uint64_t last_reply_end_ns = 0;
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.direction == sim::Direction::kPeerToHost && byte.end_ns < retry_ns) {
      last_reply_end_ns = byte.end_ns;
    }
  }
  EXPECT_LT(retry_ns - last_reply_end_ns, 20 * kNsPerMs);
}

// A write that fails part-way through a batch leaves the packets before it
// on their way, and their replies after them. Taken for replies to the
// retry, they would leave as many of its own behind for the next exchange.
TEST_F(UploadTest, AWriteThatFailsPartWayThroughABatchDrainsTheRepliesBeforeIt) {
  configuration_.EnableFlags &= ~(0x1u | 0x2u | 0x80u | 0x100u | 0x400u);
  {
    FaultPlan plan;
    plan.FailNth(platform::Call::kSerialWrite, 3);  // the batch's third packet
    EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess) << "the retry";
    EXPECT_EQ(plan.Fired(platform::Call::kSerialWrite), 1);
  }
  EXPECT_TRUE(HasLine(debug_lines(), "Excep@K,1,[VYN] sending normal failed\r\n"));
  char version[LscFirmwareVersionBufferSize] = {};
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(version), LscResultSuccess);
  EXPECT_STREQ(version, "Ver. TM06J03m") << "no acknowledgement left for this exchange";
  EXPECT_EQ(AcknowledgedButNotHeld(engine()), std::vector<std::string>{});
}

// On a line that has gone quiet a failure costs what its receives cost, as
// the protocol has it: no further read time-out waits for replies that never
// began. Five attempts of a special command, or five batches, each with one
// receive of five read time-outs.
TEST_F(UploadTest, ALineThatHasGoneQuietCostsOnlyTheReceivesTimeOuts) {
  struct Case {
    const char* name;
    void (*change)(LscConfiguration&);
  };
  // In this order: the failed special command stays changed and would go
  // first at every later upload.
  const Case cases[] = {
      {"one normal command", [](LscConfiguration& c) { c.EnableFlags &= ~0x1u; }},
      {"one special command",
       [](LscConfiguration&) {
         LscCustomize customize = {};
         customize.CustomSelect = 2;  // special command 0x04
         LSCHwSetCustomize(&customize);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer quiet(terminal().line());  // gives CTS, never answers
    quiet.FollowRts();
    LscConfiguration changed = configuration_;
    c.change(changed);
    const uint64_t start = now_ns();
    EXPECT_EQ(LSCHwSetConfiguration(&changed), LscResultCommFailed);
    const uint64_t took = now_ns() - start;
    EXPECT_GE(took, 5 * 5 * 850 * kNsPerMs);
    EXPECT_LT(took, 5 * (5 * 850 + 10) * kNsPerMs);
  }
}

// The configuration export empties the receive buffer first: a byte left in
// it is not taken for the first acknowledgement, which would fail the batch
// and send it again.
TEST_F(UploadTest, AByteLeftInTheReceiveBufferDoesNotDisturbTheUpload) {
  configuration_.EnableFlags &= ~0x80u;  // parameter 0x06
  EventWatch events;
  LeaveStrayByte(terminal(), kStrayByte);
  EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess);
  EXPECT_EQ(SentParameters(), std::vector<uint8_t>{0x06}) << "sent once";
  EXPECT_EQ(events.Records(), (std::vector<EventRecord>{Event(4149), Event(4150, 0, 0, 0, 0)}));
  EXPECT_EQ(engine().Parameter(0x06), 0);
}

TEST_F(UploadTest, RegistryCommandGoesOutAtEveryUploadAndResendsAllNormals) {
  ParseHexCommand(g_state.RegistryCommands[0], u"C60400FF9C11");
  EventWatch events;
  EXPECT_TRUE(SendCommandToMdl());
  const std::vector<uint8_t> sent = SentParameters();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], 0x9C) << "the registry command first";
  EXPECT_EQ(sent.size(), 1u + 45u) << "then every normal command of the table";
  EXPECT_EQ(events.Records().back(), Event(4150, 0, 0, 0, 0));
}

TEST_F(UploadTest, UnacknowledgedSpecialCommandStopsTheUpload) {
  LscCustomize customize = {};
  customize.CustomSelect = 2;  // special command 0x04 changes
  LSCHwSetCustomize(&customize);
  configuration_.EnableFlags &= ~0x1u;  // and a normal one
  engine::EngineFaults faults;
  faults.refuse_parameters = engine::Occurrence::Always();
  engine().SetFaults(faults);
  EventWatch events;
  EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultCommFailed);
  EXPECT_EQ(SentParameters(), std::vector<uint8_t>(5, 0x04)) << "five attempts, no batch";
  EXPECT_EQ(events.Records(),
            (std::vector<EventRecord>{Event(4149), Event(4150, 0, 1, SpecialIndex(0x04))}));
  EXPECT_TRUE(HasLine(debug_lines(), "Excep@K,1,[VYN] sending sp tranceive failed and return\r\n"));
}

TEST_F(UploadTest, CustomizeAloneSendsNothingUntilTheNextTranslation) {
  LscCustomize customize = {};
  customize.CustomSelect = 1;
  customize.CustomBits[3] = 1;
  EXPECT_EQ(LSCHwSetCustomize(&customize), LscResultSuccess);
  EXPECT_TRUE(SentParameters().empty());
  EXPECT_EQ(LSCHwSetReadTwiceMode(0), LscResultSuccess);
  EXPECT_EQ(SentParameters(), (std::vector<uint8_t>{0x04, 0x19}));
  EXPECT_EQ(engine().SpecialArguments(0x04), (std::vector<uint8_t>{0x52, 0x45}));
  EXPECT_EQ(engine().SpecialArguments(0x19), (std::vector<uint8_t>{0x40, 0x08}));
}

TEST_F(UploadTest, HeldBackSpecialCommandStaysChanged) {
  const char revision[] = "Ver. TM06J03a";
  std::memcpy(g_state.ModuleRevision, revision, sizeof revision - 1);
  g_state.ModuleRevisionLength = sizeof revision - 1;
  configuration_.Slot[9].CheckVerify = 0;  // changes 0x0D and 0x71
  EXPECT_EQ(LSCHwSetConfiguration(&configuration_), LscResultSuccess);
  EXPECT_EQ(SentParameters(), std::vector<uint8_t>{0x0D});
  const MdlCommandEntry& entry_0x71 = g_state.CommandTable.Entry[SpecialIndex(0x71)];
  EXPECT_TRUE(EntryChanged(entry_0x71)) << "sent at a later upload, when allowed";
}

}  // namespace
}  // namespace vyn::test

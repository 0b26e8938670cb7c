// Firmware download against the engine model, in virtual time: the blocks
// and progress messages an image makes, the escape commands and their
// speeds, every failure step with its event, and the engine brought up again
// with its new revision.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download_test.h"
#include "platform/faults.h"
#include "serial/port_log.h"
#include "sim/virtual_clock.h"
#include "support/fault_plan.h"
#include "support/scripted_peer.h"
#include "support/stray_byte.h"

namespace vyn::test {
namespace {

using engine::DownloadPhase;
using engine::EscapeCommand;
using engine::Occurrence;
using platform::Call;
using sim::kNsPerMs;

uint8_t DataSum(const Bytes& block) {
  uint32_t sum = 0;
  for (size_t i = 3; i < 3 + kBlockData; ++i) sum += block[i];
  return static_cast<uint8_t>(sum);
}

class FirmwareDownloadTest : public DownloadTest {
 protected:
  // Whether the modem line was on at `time_ns`.
  bool LineOnAt(sim::ModemLine modem_line, uint64_t time_ns) {
    bool on = false;
    for (const sim::LineChange& change : terminal().line().line_changes()) {
      if (change.time_ns > time_ns) break;
      if (change.line == modem_line) on = change.on;
    }
    return on;
  }

  // How the engine answers the transfer command (nullopt: with NAK, as it should).
  void SetTransferAnswer(std::optional<Bytes> answer) {
    engine::EngineFaults faults;
    faults.transfer_answer = std::move(answer);
    engine().SetFaults(faults);
  }
};

TEST_F(FirmwareDownloadTest, BlocksAndProgressFollowTheImage) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {0x41, 0x42, 0x43}},
      {"300 bytes", PatternImage(300)},
      {"32768 bytes", PatternImage(32768)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init();
    const EventWatch events;
    ASSERT_EQ(Download(c.image), LscResultSuccess);

    const size_t blocks = (c.image.size() + kBlockData - 1) / kBlockData;
    const Bytes filled = Filled(c.image);
    ASSERT_EQ(download().blocks().size(), blocks);
    std::vector<uintptr_t> progress;
    for (size_t k = 0; k < blocks; ++k) {
      SCOPED_TRACE(k);
      const engine::ReceivedBlock& block = download().blocks()[k];
      ASSERT_EQ(block.bytes.size(), 132u);
      EXPECT_EQ(block.bytes[0], 0x01);
      EXPECT_EQ(block.bytes[1], static_cast<uint8_t>(k + 1)) << "numbered 1, 2, ..., 255, 0";
      EXPECT_EQ(block.bytes[2], 0xFF - block.bytes[1]);
      EXPECT_EQ(Bytes(block.bytes.begin() + 3, block.bytes.end() - 1),
                Bytes(filled.begin() + k * kBlockData, filled.begin() + (k + 1) * kBlockData));
      EXPECT_EQ(block.bytes[131], DataSum(block.bytes));
      EXPECT_TRUE(block.accepted);
      progress.push_back(k * kBlockData);
    }
    progress.push_back(c.image.size());
    EXPECT_EQ(Progress(), progress) << "one before each block, one with the size at the end";
    EXPECT_EQ(download().eots(), 1u);
    EXPECT_EQ(download().image(), filled);
    EXPECT_EQ(StepSubs(events.Records()), std::vector<uint32_t>{0});
  }
}

TEST_F(FirmwareDownloadTest, ABlockOfThreeBytesIsFilledAndSummed) {
  Init();
  ASSERT_EQ(Download({0x41, 0x42, 0x43}), LscResultSuccess);
  Bytes expected = {0x01, 0x01, 0xFE, 0x41, 0x42, 0x43};
  expected.resize(3 + kBlockData, 0x1A);
  expected.push_back(0x78);
  ASSERT_EQ(download().blocks().size(), 1u);
  EXPECT_EQ(download().blocks()[0].bytes, expected);
}

TEST_F(FirmwareDownloadTest, ProgressIsPostedToEveryWindow) {
  Init();
  ASSERT_EQ(Download(PatternImage(300)), LscResultSuccess);
  const uint32_t id = g_state.DownloadMessageId;
  EXPECT_EQ(id, terminal().windows().MessageId("WM_VYN_DOWNLOADFIRMWARE"));
  EXPECT_NE(id, 0u);
  std::vector<uintptr_t> wparams;
  for (const sim::PostedMessage& m : terminal().windows().posted()) {
    EXPECT_EQ(m.window, 0xFFFFu);
    EXPECT_EQ(m.message, id);
    EXPECT_EQ(m.lparam, 0);
    wparams.push_back(m.wparam);
  }
  EXPECT_EQ(wparams, (std::vector<uintptr_t>{0, 128, 256, 300}));
}

TEST_F(FirmwareDownloadTest, TheMessageIsRegisteredByTheFirstDownloadOnly) {
  Init();
  EXPECT_EQ(terminal().windows().registrations(), 0u);
  ASSERT_EQ(Download({1, 2, 3}), LscResultSuccess);
  const uint32_t id = g_state.DownloadMessageId;
  ASSERT_EQ(Download({4, 5, 6}), LscResultSuccess);
  EXPECT_EQ(terminal().windows().registrations(), 1u);
  EXPECT_EQ(g_state.DownloadMessageId, id);
  EXPECT_EQ(Progress(), (std::vector<uintptr_t>{0, 3, 0, 3}));
}

// The preparation at 9600 (the first command under RTS/CTS), the transfer at
// 115200, the s-mode command at 9600, with the fixed waits between them.
TEST_F(FirmwareDownloadTest, EscapeCommandsGoAtTheirSpeedsWithTheFixedWaits) {
  Init();
  const uint64_t start_ns = now_ns();
  const auto real_start = std::chrono::steady_clock::now();
  ASSERT_EQ(Download(PatternImage(300)), LscResultSuccess);
  const auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - real_start)
                           .count();

  const std::vector<engine::ReceivedEscape>& escapes = download().escapes();
  ASSERT_EQ(escapes.size(), 4u);
  const EscapeCommand commands[] = {EscapeCommand::kFirstPrepare, EscapeCommand::kSecondPrepare,
                                    EscapeCommand::kTransfer, EscapeCommand::kSMode};
  const uint32_t bauds[] = {9600, 9600, 115200, 9600};
  for (size_t i = 0; i < escapes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(escapes[i].command, commands[i]);
    EXPECT_EQ(escapes[i].baud, bauds[i]);
    EXPECT_TRUE(escapes[i].acted_on);
  }
  EXPECT_GE(escapes[1].time_ns - escapes[0].time_ns, 1000 * kNsPerMs);
  EXPECT_GE(escapes[2].time_ns - escapes[1].time_ns, 2000 * kNsPerMs);
  EXPECT_GE(escapes[3].time_ns - download().blocks().back().time_ns, 1050 * kNsPerMs);
  // Closing the port and cutting the supply right after the s-mode command
  // was written would drop its bytes on the line: it is given its time.
  uint64_t supply_off_ns = 0;
  for (const sim::RegisterAccess& write : terminal().board().Writes()) {
    if (write.base == sim::kPowerGpioBase && write.offset == sim::kGpioClearDataOut &&
        write.time_ns >= start_ns) {
      supply_off_ns = write.time_ns;
    }
  }
  EXPECT_LT(escapes[3].time_ns, supply_off_ns) << "the s-mode command before the supply goes";

  // The first command goes while RTS and CTS are up, the others without.
  std::vector<uint64_t> command_starts_ns;
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.start_ns >= start_ns && byte.direction == sim::Direction::kHostToPeer &&
        byte.value == 0x1B) {
      command_starts_ns.push_back(byte.start_ns);
    }
  }
  ASSERT_GE(command_starts_ns.size(), 4u);
  EXPECT_TRUE(LineOnAt(sim::ModemLine::kRts, command_starts_ns[0]));
  EXPECT_TRUE(LineOnAt(sim::ModemLine::kCts, command_starts_ns[0]));
  EXPECT_FALSE(LineOnAt(sim::ModemLine::kRts, escapes[0].time_ns + 1 * kNsPerMs));
  EXPECT_FALSE(LineOnAt(sim::ModemLine::kRts, command_starts_ns[1]));

  // 4.5 s of fixed waits and the transfer on the wire, milliseconds of test.
  const uint64_t download_ns = escapes[3].time_ns - start_ns;
  EXPECT_GE(download_ns, 4500 * kNsPerMs);
  EXPECT_LT(download_ns, 6000 * kNsPerMs);
  EXPECT_LT(real_ms, 2000);
  EXPECT_EQ(download().phase(), DownloadPhase::kNormal);
}

TEST_F(FirmwareDownloadTest, AfterADownloadTheEngineComesUpWithItsNewRevision) {
  Init();
  EXPECT_EQ(ModuleInfoRevision(), "Ver. TM06J03m");
  const char text[] = "boot\0 Ver. TM11K02\r\n build 7";
  Bytes image(text, text + sizeof text - 1);
  image.resize(1000, 0xEE);
  const EventWatch events;
  ASSERT_EQ(Download(image), LscResultSuccess);

  EXPECT_EQ(g_state.ModuleWorks, 1);
  EXPECT_TRUE(engine().powered());
  EXPECT_EQ(engine().baud(), 115200u);
  EXPECT_EQ(ModuleInfoRevision(), "Ver. TM11K02");
  char version[LscFirmwareVersionBufferSize] = {};
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(version), LscResultSuccess);
  EXPECT_STREQ(version, "Ver. TM11K02");

  // The download's power cycle, then the bring-up of LSCHwPowerUp.
  const std::vector<uint32_t> codes = events.Codes();
  const std::vector<uint32_t> opening = {kEventPowerOffBegin, kEventPowerOffEnd,
                                         kEventDownloadBegin, kEventPowerOnBegin, kEventPowerOnEnd};
  ASSERT_GE(codes.size(), opening.size());
  EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + opening.size()), opening);
  EXPECT_NE(std::find(codes.begin(), codes.end(), kEventNegotiateBegin), codes.end());
}

// An engine that does not answer the transfer command with NAK: the download
// stops with the engine powered and marked as not working; the next download
// starts with a power-down and recovers.
TEST_F(FirmwareDownloadTest, NoNakStopsTheDownloadAndLeavesTheEnginePowered) {
  struct Case {
    const char* name;
    Bytes answer;
  };
  const Case cases[] = {{"answers ACK", {0x06}}, {"answers nothing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init();
    SetTransferAnswer(c.answer);
    const EventWatch events;
    EXPECT_EQ(Download(PatternImage(300)), LscResultNoServiceResult);

    EXPECT_EQ(StepSubs(events.Records()), std::vector<uint32_t>{10});
    EXPECT_EQ(g_state.ModuleWorks, 0);
    EXPECT_TRUE(engine().powered());
    EXPECT_EQ(download().phase(), DownloadPhase::kReady);
    EXPECT_TRUE(download().blocks().empty());
    EXPECT_TRUE(Progress().empty());
    EXPECT_EQ(ModuleInfoRevision(), "");
    char version[LscFirmwareVersionBufferSize] = {};
    EXPECT_EQ(LSCHwFWGetFirmwareVersion(version), LscResultCommFailed);

    engine().SetFaults({});
    EXPECT_EQ(Download({1, 2, 3}), LscResultSuccess);
    EXPECT_EQ(g_state.ModuleWorks, 1);
    EXPECT_EQ(ModuleInfoRevision(), "Ver. TM06J03m");
  }
}

// The engine holds a truncated image: the download says so, and still closes
// and brings the engine up as after any transfer that ran to its end.
TEST_F(FirmwareDownloadTest, UnacknowledgedBlocksAreNotRepeatedAndTheDownloadFails) {
  Init();
  engine::EngineFaults faults;
  faults.nak_blocks = Occurrence::Always();
  faults.eot_unanswered = true;
  engine().SetFaults(faults);
  const EventWatch events;
  const uint64_t start_ns = now_ns();
  EXPECT_EQ(Download(PatternImage(300)), LscResultNoServiceResult);

  EXPECT_EQ(StepSubs(events.Records()), (std::vector<uint32_t>{11, 11, 11, 14, 0}));
  ASSERT_EQ(download().blocks().size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(download().blocks()[k].bytes[1], k + 1);

  // Ten EOTs on the wire at 115200, 50 ms apart at least, before the s-mode
  // command.
  std::vector<uint64_t> eots_ns;
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.direction != sim::Direction::kHostToPeer ||
        byte.start_ns <= download().blocks().back().time_ns) {
      continue;
    }
    if (byte.value == 0x1B) break;
    if (byte.value == 0x04) {
      EXPECT_EQ(byte.baud, 115200u);
      eots_ns.push_back(byte.start_ns);
    }
  }
  ASSERT_EQ(eots_ns.size(), 10u);
  for (size_t i = 1; i < eots_ns.size(); ++i) EXPECT_GE(eots_ns[i] - eots_ns[i - 1], 50 * kNsPerMs);
  EXPECT_GT(now_ns() - start_ns, 10 * 5000 * kNsPerMs) << "each EOT waited 5 s for its answer";

  EXPECT_EQ(g_state.ModuleWorks, 1);
  EXPECT_EQ(ModuleInfoRevision(), "Ver. TM06J03m");
}

// One refused block: the next one is sent in its place, and an engine that
// insists on the order refuses the rest too. The download fails, though the
// end of transmission was acknowledged.
TEST_F(FirmwareDownloadTest, ARefusedBlockIsFollowedByTheNextOne) {
  Init();
  engine::EngineFaults faults;
  faults.nak_blocks = Occurrence::Only(2);
  engine().SetFaults(faults);
  const EventWatch events;
  EXPECT_EQ(Download(PatternImage(4 * 128)), LscResultNoServiceResult);
  std::vector<int> numbers;
  for (const engine::ReceivedBlock& block : download().blocks()) numbers.push_back(block.bytes[1]);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(StepSubs(events.Records()), (std::vector<uint32_t>{11, 11, 11, 0}));
  EXPECT_EQ(download().image(), Filled(PatternImage(128)));
  EXPECT_EQ(g_state.ModuleWorks, 1);
}

// A block that gets no answer at all is refused as a NAK'd one is: the engine
// may not have taken it. Here the engine hears the last block and says
// nothing, so the read of its answer runs out.
TEST_F(FirmwareDownloadTest, ABlockWithoutAnAnswerIsRefused) {
  Init();
  const EventWatch events;
  FaultPlan plan;
  // The download's writes: two preparation commands, the transfer command,
  // then the blocks and the end of transmission.
  plan.BeforeEach(Call::kSerialWrite, [this](int n) {
    if (n == 5) engine().SetFaults({.silent = true});
    if (n == 6) engine().SetFaults({});
  });
  const uint64_t start_ns = now_ns();
  EXPECT_EQ(Download(PatternImage(2 * 128)), LscResultNoServiceResult);
  EXPECT_EQ(StepSubs(events.Records()), (std::vector<uint32_t>{11, 0}));
  EXPECT_EQ(download().blocks().size(), 2u);
  EXPECT_GE(now_ns() - start_ns, (4500 + 5000) * kNsPerMs) << "the answer was waited for";
}

// The answer read after the second preparation command is the engine's: a
// byte that came during the wait before it is purged first. Nothing else
// shows it, since that answer is not examined: the port log does.
TEST_F(FirmwareDownloadTest, AByteWaitingBeforeTheSecondPreparationIsPurged) {
  Init();
  FaultPlan plan;
  // The download's first read is the first preparation's answer; the byte
  // comes half-way through the wait after it.
  plan.BeforeEach(Call::kSerialRead, [this](int n) {
    if (n == 1) SendStrayByte(terminal(), 0x5A, 500 * kNsPerMs);
  });
  ASSERT_EQ(LSCHwSetPortLog(kPortLogDebugger), LscResultSuccess);
  EXPECT_EQ(Download(PatternImage(300)), LscResultSuccess);
  LSCHwSetPortLog(kPortLogOff);
  const std::vector<std::string> lines = debug_lines();
  const auto second_prepare = std::find(lines.begin(), lines.end(), "send:1B 58 4C 54 0F 0D\r\n");
  ASSERT_NE(second_prepare, lines.end());
  ASSERT_NE(second_prepare + 1, lines.end());
  EXPECT_EQ(*(second_prepare + 1), "recv:06\r\n") << "the engine's answer, not the stray byte";
}

// Only the end of transmission goes unanswered: every block arrived, but the
// engine never confirmed the image.
TEST_F(FirmwareDownloadTest, AnUnansweredEndOfTransmissionFailsTheDownload) {
  Init();
  engine::EngineFaults faults;
  faults.eot_unanswered = true;
  engine().SetFaults(faults);
  const EventWatch events;
  EXPECT_EQ(Download(PatternImage(300)), LscResultNoServiceResult);
  EXPECT_EQ(StepSubs(events.Records()), (std::vector<uint32_t>{14, 0}));
  EXPECT_EQ(download().blocks().size(), 3u);
  EXPECT_EQ(g_state.ModuleWorks, 1);
}

TEST_F(FirmwareDownloadTest, ACompletedTransferAfterWhichTheEngineCannotComeUpStillSucceeds) {
  Init();
  engine::EngineFaults faults;
  faults.refuse_parameters = Occurrence::Always();
  engine().SetFaults(faults);
  EXPECT_EQ(Download({1, 2, 3}), LscResultSuccess);
  EXPECT_EQ(download().images(), 1u);
  EXPECT_EQ(g_state.ModuleWorks, 0) << "five failed bring-ups";
  EXPECT_TRUE(
      LifecycleTest::HasLine(debug_lines(), "Excep@K,1,[VYN] Fw does not work. power disable\r\n"));
}

// A NAK answering the second preparation command is left in the buffer the
// transfer answer is read into; a transfer command that nothing answers still
// stops the download.
TEST_F(FirmwareDownloadTest, AStaleNakDoesNotStandInForTheTransferAnswer) {
  Init();
  ScriptedPeer peer(terminal().line());
  peer.FollowRts();
  terminal().line().SetPeerBaud(9600);
  const Bytes second_prepare = {0x1B, 0x58, 0x4C, 0x54, 0x0F, 0x0D};
  peer.on_byte = [&](uint8_t) {
    if (peer.received.size() >= second_prepare.size() &&
        Bytes(peer.received.end() - 6, peer.received.end()) == second_prepare) {
      peer.Send({0x15});
    }
  };
  const EventWatch events;
  EXPECT_EQ(Download({1, 2, 3}), LscResultNoServiceResult);
  EXPECT_EQ(StepSubs(events.Records()), (std::vector<uint32_t>{10}));
  EXPECT_EQ(g_state.ModuleWorks, 0);
}

// The receive buffer is emptied before the second preparation command and
// before the transfer command, so that a byte that came in the meantime is
// not read as the engine's answer: a stray NAK would start a transfer that
// the engine never agreed to, a stray ACK would stop one that it did.
TEST_F(FirmwareDownloadTest, AStrayByteIsNotTakenForTheAnswerToTheNextCommand) {
  constexpr uint64_t kHalfTheWaitNs = 500 * kNsPerMs;
  struct Case {
    const char* name;
    std::optional<Bytes> transfer_answer;
    std::function<void(int)> before_read;
    std::function<void(int)> before_speed_setting;
    std::vector<uint32_t> subs;
    int32_t result;
  };
  const Case cases[] = {
      {"a NAK during the wait after the first preparation",
       Bytes{},
       // The download's first read is the first preparation's answer.
       [this](int n) {
         if (n == 1) SendStrayByte(terminal(), engine::kNakByte, kHalfTheWaitNs);
       },
       nullptr,
       {10},
       LscResultNoServiceResult},
      {"an ACK at 9600 before the move to 115200 for the transfer",
       std::nullopt,
       nullptr,
       // The download's fourth speed setting is the move to 115200.
       [this](int n) {
         if (n == 4) LeaveStrayByte(terminal(), engine::kAckByte);
       },
       {0},
       LscResultSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init();
    SetTransferAnswer(c.transfer_answer);
    const EventWatch events;
    FaultPlan plan;
    if (c.before_read) plan.BeforeEach(Call::kSerialRead, c.before_read);
    if (c.before_speed_setting) plan.BeforeEach(Call::kSerialSetSettings, c.before_speed_setting);
    EXPECT_EQ(Download(PatternImage(300)), c.result);
    EXPECT_EQ(StepSubs(events.Records()), c.subs);
    EXPECT_EQ(download().blocks().size(), c.result == LscResultSuccess ? 3u : 0u);
  }
}

// Each step that fails writes its event, and all but the port and the NAK let
// the download go on.
TEST_F(FirmwareDownloadTest, EveryFailingStepWritesItsEvent) {
  struct Case {
    const char* name;
    Call call;
    int nth;  // 0: every call
    std::vector<uint32_t> subs;
    int32_t result;
    int32_t works;    // ModuleWorks afterwards
    int retries = 0;  // failed bring-ups before the engine came up
  };
  const Case cases[] = {
      {"port not opened", Call::kSerialOpen, 0, {1}, LscResultNoServiceResult, 0},
      {"9600 not set", Call::kSerialSetSettings, 2, {2, 0}, LscResultSuccess, 1},
      {"first preparation not written",
       Call::kSerialWrite,
       1,
       {3, 10},
       LscResultNoServiceResult,
       0},
      {"first preparation answer not read", Call::kSerialRead, 1, {4, 0}, LscResultSuccess, 1},
      {"second preparation not written",
       Call::kSerialWrite,
       2,
       {5, 10},
       LscResultNoServiceResult,
       0},
      {"second preparation answer not read", Call::kSerialRead, 2, {6, 0}, LscResultSuccess, 1},
      {"115200 not set", Call::kSerialSetSettings, 4, {7, 10}, LscResultNoServiceResult, 0},
      {"transfer command not written", Call::kSerialWrite, 3, {8, 10}, LscResultNoServiceResult, 0},
      {"transfer answer not read", Call::kSerialRead, 3, {9, 10}, LscResultNoServiceResult, 0},
      {"first block not written",
       Call::kSerialWrite,
       4,
       {11, 11, 11, 0},
       LscResultNoServiceResult,
       1},
      {"EOT not written", Call::kSerialWrite, 7, {12, 0}, LscResultSuccess, 1},
      {"EOT answer not read", Call::kSerialRead, 7, {13, 0}, LscResultSuccess, 1},
      // The port's speed stays at 115200 while the engine restarts at 9600:
      // the first bring-up finds no engine there, the next one negotiates.
      {"9600 not set after the transfer",
       Call::kSerialSetSettings,
       6,
       {15, 0},
       LscResultSuccess,
       1,
       1},
      {"s-mode command not written", Call::kSerialWrite, 8, {16, 0}, LscResultSuccess, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init();
    terminal().ClearDebugLines();
    const EventWatch events;
    int32_t result = -1;
    {
      FaultPlan plan;
      if (c.nth == 0) {
        plan.FailAlways(c.call);
      } else {
        plan.FailNth(c.call, c.nth);
        EXPECT_EQ(plan.fired().size(), 0u);
      }
      result = Download(PatternImage(300));
      if (c.nth != 0) {
        EXPECT_EQ(plan.fired().size(), 1u);
      }
    }
    EXPECT_EQ(result, c.result);
    const std::vector<EventRecord> records = events.Records();
    EXPECT_EQ(StepSubs(records), c.subs);
    EXPECT_EQ(g_state.ModuleWorks, c.works);
    if (c.works == 1) {
      EXPECT_EQ(LifecycleTest::CountLine(debug_lines(), "Excep@K,1,[VYN] Retry Fw Pow ON\r\n"),
                c.retries);
    } else {
      EXPECT_TRUE(engine().powered());
    }
  }
}

}  // namespace
}  // namespace vyn::test

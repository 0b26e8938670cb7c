// Laser calibration through its exports, against the engine model's
// calibration mode: the mode packets, the trigger, the result words and the
// operator prompt.
#include "service/calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "service_fixture.h"
#include "support/fault_plan.h"
#include "support/packets.h"
#include "support/scripted_peer.h"

namespace vyn::test {
namespace {

using sim::kNsPerMs;

constexpr uint32_t kUntouchedWord = 0xABABABAB;
constexpr int kMaxPolls = 50;

Bytes ModePacket(uint8_t v) {
  Bytes packet(std::begin(CalibrationModePacket), std::end(CalibrationModePacket));
  packet.back() = v;
  return packet;
}

CalibResult UntouchedResult() {
  CalibResult result;
  for (uint32_t& word : result.Word) word = kUntouchedWord;
  return result;
}

std::array<uint32_t, 12> Words(const CalibResult& result) {
  std::array<uint32_t, 12> words;
  std::memcpy(words.data(), result.Word, sizeof result.Word);
  return words;
}

class CalibrationTest : public ServiceTest {
 protected:
  void StartCalibration(uint8_t length = engine::kFullCalibrationLength,
                        uint32_t platform_id = platform::kPlatformWindowsCe) {
    sim::Scenario scenario;
    scenario.platform_id = platform_id;
    scenario.engine.calibration.length = length;
    Start(scenario);
  }

  // Calls LSCHwGetCalibResult until it delivers; the number of calls, or 0.
  int PollForResult(CalibResult* result) {
    for (int call = 1; call <= kMaxPolls; ++call) {
      if (LSCHwGetCalibResult(result) == LscResultSuccess) return call;
    }
    return 0;
  }

  // How often the engine received this packet since Start.
  int Received(const Bytes& packet) {
    int n = 0;
    for (const engine::ReceivedPacket& p : PacketsSinceStart()) n += p.bytes == Framed(packet);
    return n;
  }
};

TEST_F(CalibrationTest, OnPullsTheTriggerAndAResultReleasesIt) {
  StartCalibration();
  EventWatch events;
  EXPECT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
  EXPECT_EQ(Received(ModePacket(1)), 1);
  EXPECT_TRUE(engine().calibration().active());
  EXPECT_TRUE(engine().trigger_pulled());
  EXPECT_EQ(events.Codes(), std::vector<uint32_t>{4143});

  // The engine reports 50 ms after the pull; each call waits about 10 ms,
  // and the calls before leave the record and the trigger as they were.
  CalibResult result = UntouchedResult();
  const uint64_t pulled = now_ns();
  EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultNoServiceResult);
  EXPECT_EQ(Words(result), Words(UntouchedResult()));
  EXPECT_LE(now_ns() - pulled, 12 * kNsPerMs);
  EXPECT_TRUE(engine().trigger_pulled());

  ASSERT_GT(PollForResult(&result), 0);
  std::array<uint32_t, 12> expected;
  const auto& values = engine().scenario().calibration.values;
  std::copy(values.begin(), values.end(), expected.begin());
  EXPECT_EQ(Words(result), expected);
  EXPECT_FALSE(engine().trigger_pulled());
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4143, 4145}));
}

// A whole packet with a matching checksum gives the values it carries,
// whatever its length: words beyond its data bytes are 0, and its checksum
// is never taken for a value. Seven bytes or fewer, a packet cut short or
// one whose checksum is wrong is no result.
TEST_F(CalibrationTest, AWholeCheckedPacketGivesTheValuesItCarries) {
  struct Case {
    const char* what;
    size_t bytes;  // in all, checksum included
    size_t missing;
    uint8_t checksum_change;
    int whole_words;  // taken whole, from the first; -1: no result
    bool half_word;   // and the high byte of the next
  };
  const Case kCases[] = {
      {"7 in all", 7, 0, 0, -1, false},
      {"8 in all", 8, 0, 0, 0, true},
      {"20 in all", 20, 0, 0, 6, true},
      {"29 in all", 29, 0, 0, 11, false},
      {"30 in all", 30, 0, 0, 11, true},
      {"31 in all", 31, 0, 0, 12, false},
      {"cut short", 31, 1, 0, -1, false},
      {"bad checksum", 31, 0, 1, -1, false},
      {"8 in all, bad checksum", 8, 0, 1, -1, false},
  };
  // Every byte after the header tells where it stood, and none is 0.
  const auto byte_at = [](size_t at) { return static_cast<uint8_t>(0x80 | at); };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StartCalibration();
    ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
    ScriptedPeer peer(terminal().line());
    Bytes packet(c.bytes - 2);
    packet[0] = static_cast<uint8_t>(packet.size());
    packet[1] = 0xF1;
    for (size_t at = kCalibValuesOffset; at < packet.size(); ++at) packet[at] = byte_at(at);
    Bytes whole = Framed(packet);
    whole.back() = static_cast<uint8_t>(whole.back() + c.checksum_change);
    whole.resize(whole.size() - c.missing);
    peer.Send(whole);

    CalibResult result = UntouchedResult();
    if (c.whole_words < 0) {
      EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultNoServiceResult);
      EXPECT_EQ(Words(result), Words(UntouchedResult()));
      EXPECT_TRUE(engine().trigger_pulled());
      continue;
    }
    std::array<uint32_t, 12> expected{};
    const auto word = static_cast<size_t>(c.whole_words);
    for (size_t k = 0; k < word; ++k) {
      expected[k] =
          byte_at(kCalibValuesOffset + 2 * k) << 8 | byte_at(kCalibValuesOffset + 2 * k + 1);
    }
    if (c.half_word) expected[word] = byte_at(kCalibValuesOffset + 2 * word) << 8;
    EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultSuccess);
    EXPECT_EQ(Words(result), expected);
    EXPECT_FALSE(engine().trigger_pulled());
  }
}

// The engine model's packets, cut short or padded by its length key, give
// the values they carry.
TEST_F(CalibrationTest, TheEngineModelsShortAndLongPacketsGiveTheirValues) {
  struct Case {
    uint8_t length;
    size_t values_carried;
  };
  for (const Case& c : {Case{15, 5}, Case{29, 12}, Case{40, 12}}) {
    SCOPED_TRACE(static_cast<int>(c.length));
    StartCalibration(c.length);
    ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
    CalibResult result = UntouchedResult();
    ASSERT_GT(PollForResult(&result), 0);
    const auto& values = engine().scenario().calibration.values;
    for (size_t k = 0; k < 12; ++k) {
      EXPECT_EQ(result.Word[k], k < c.values_carried ? values[k] : 0) << "word " << k;
    }
    EXPECT_FALSE(engine().trigger_pulled());
  }
}

// A read that fails after the length byte leaves the rest of the packet
// behind; the next call starts in its middle. That is no result, and the
// engine's next packet is read whole again.
TEST_F(CalibrationTest, APacketReadFromItsMiddleIsNoResult) {
  StartCalibration();
  ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
  terminal().clock().AdvanceBy(55 * kNsPerMs);  // the first result has arrived
  CalibResult result = UntouchedResult();
  {
    FaultPlan plan;
    plan.FailNth(platform::Call::kSerialRead, 2);  // the rest, after the length byte
    EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultNoServiceResult);
  }
  EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultNoServiceResult);
  EXPECT_EQ(Words(result), Words(UntouchedResult()));
  EXPECT_TRUE(engine().trigger_pulled());

  ASSERT_GT(PollForResult(&result), 0);
  const auto& values = engine().scenario().calibration.values;
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(result.Word[k], values[k]) << "word " << k;
}

// The header after the length byte is the engine's own: a whole packet with
// a matching checksum is a result whatever its opcode; one whose checksum is
// wrong is none, and the next one is read whole again.
TEST_F(CalibrationTest, AnyOpcodeIsAResultButAWrongChecksumIsNot) {
  Bytes values_packet(engine::kFullCalibrationLength, 0x02);
  values_packet[0] = engine::kFullCalibrationLength;
  values_packet[2] = values_packet[3] = values_packet[4] = 0;
  struct Case {
    const char* what;
    uint8_t opcode;
    uint8_t checksum_change;
    int32_t result;
  };
  for (const Case& c : {Case{"checksum", 0xF1, 1, LscResultNoServiceResult},
                        Case{"another opcode", 0x31, 0, LscResultSuccess},
                        Case{"the decode opcode", 0xF3, 0, LscResultSuccess}}) {
    SCOPED_TRACE(c.what);
    StartCalibration();
    ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
    ScriptedPeer peer(terminal().line());
    values_packet[1] = c.opcode;
    Bytes whole = Framed(values_packet);
    whole.back() = static_cast<uint8_t>(whole.back() + c.checksum_change);
    peer.Send(whole);
    CalibResult result = UntouchedResult();
    EXPECT_EQ(LSCHwGetCalibResult(&result), c.result);
    if (c.result == LscResultSuccess) {
      EXPECT_EQ(result.Word[0], 0x0202u);
      EXPECT_FALSE(engine().trigger_pulled());
      continue;
    }
    EXPECT_EQ(Words(result), Words(UntouchedResult()));
    EXPECT_TRUE(engine().trigger_pulled());
    // The same packet, framed right, is taken.
    peer.Send(Framed(values_packet));
    EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultSuccess);
    EXPECT_EQ(result.Word[0], 0x0202u);
  }
}

TEST_F(CalibrationTest, SevenBytesOrNothingIsNoResultWithTheTriggerLeftPulled) {
  struct Case {
    const char* what;
    uint8_t length;
    uint64_t interval_ns;
  };
  const Case kCases[] = {
      {"seven bytes", 5, 5 * kNsPerMs},
      {"nothing in time", engine::kFullCalibrationLength, 10'000 * kNsPerMs},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::Scenario scenario;
    scenario.engine.calibration.length = c.length;
    scenario.engine.calibration.interval_ns = c.interval_ns;
    Start(scenario);
    ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
    EventWatch events;
    CalibResult result = UntouchedResult();
    for (int call = 0; call < 5; ++call) {
      EXPECT_EQ(LSCHwGetCalibResult(&result), LscResultNoServiceResult);
    }
    EXPECT_EQ(Words(result), Words(UntouchedResult()));
    EXPECT_TRUE(events.Records().empty());
    EXPECT_TRUE(engine().trigger_pulled());
    EXPECT_TRUE(TriggerWriteTimes(false).empty());
  }
}

TEST_F(CalibrationTest, OnWithoutAcknowledgementStillPullsTheTriggerWithoutAPrompt) {
  StartCalibration(engine::kFullCalibrationLength, platform::kPlatformWindowsNt);
  engine::EngineFaults faults;
  faults.refuse_parameters = engine::Occurrence::Always();
  engine().SetFaults(faults);
  EventWatch events;
  EXPECT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
  EXPECT_EQ(Received(ModePacket(1)), 5) << "five attempts";
  EXPECT_FALSE(engine().calibration().active());
  EXPECT_EQ(events.Codes(), std::vector<uint32_t>{4143});
  EXPECT_TRUE(engine().trigger_pulled());
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(CalibrationTest, OffReleasesTheTriggerBeforeLeavingTheMode) {
  StartCalibration(engine::kFullCalibrationLength, platform::kPlatformWindowsNt);
  ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
  EventWatch events;
  EXPECT_EQ(LSCHwLaserCalibrationOff(), LscResultSuccess);
  EXPECT_EQ(events.Codes(), std::vector<uint32_t>{4145});
  EXPECT_FALSE(engine().calibration().active());
  EXPECT_FALSE(engine().trigger_pulled());

  const std::vector<engine::ReceivedPacket> packets = PacketsSinceStart();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].bytes, Framed(ModePacket(0)));
  ASSERT_EQ(TriggerWriteTimes(false).size(), 1u);
  EXPECT_LT(TriggerWriteTimes(false)[0], packets[1].time_ns);

  // On the desktop platform both acknowledged mode changes prompt the operator.
  ASSERT_EQ(Prompts().size(), 2u);
  for (const sim::MessageBoxShown& box : Prompts()) {
    EXPECT_EQ(box.text, "push trigger and ok");
    EXPECT_EQ(box.caption, "waiting");
    EXPECT_EQ(box.style, platform::kMessageBoxOk | platform::kMessageBoxTopmost);
  }
  EXPECT_LE(Prompts()[0].time_ns, TriggerWriteTimes(true).at(0)) << "On prompts before the pull";
  EXPECT_GT(Prompts()[1].time_ns, packets[1].time_ns);
}

}  // namespace
}  // namespace vyn::test

// Laser calibration through its exports, against the engine model's
// calibration mode: the mode packets, the trigger, the result words and the
// operator prompt.
#include "service/calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "service_fixture.h"

namespace vyn::test {
namespace {

using sim::kNsPerMs;

constexpr uint32_t kUntouched = 0xABABABAB;
constexpr int kMaxPolls = 50;

Bytes ModePacket(uint8_t v) {
  Bytes packet(std::begin(CalibrationModePacket), std::end(CalibrationModePacket));
  packet.back() = v;
  return packet;
}

CalibResult UntouchedResult() {
  CalibResult result;
  for (uint32_t& word : result.Word) word = kUntouched;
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

// Whatever arrived is unpacked, checksum bytes included; what did not is 0.
TEST_F(CalibrationTest, ShortAndLongRepliesGiveTheBytesThatArrived) {
  for (const uint8_t length : std::array<uint8_t, 5>{6, 15, 26, 29, 40}) {
    SCOPED_TRACE(static_cast<int>(length));
    StartCalibration(length);
    ASSERT_EQ(LSCHwLaserCalibrationOn(), LscResultSuccess);
    CalibResult result = UntouchedResult();
    ASSERT_GT(PollForResult(&result), 0);

    const Bytes frame = engine().replies().back().bytes;
    ASSERT_EQ(frame.size(), length + 2u);
    auto byte = [&](size_t i) -> uint32_t { return i < frame.size() ? frame[i] : 0; };
    for (size_t k = 0; k < 12; ++k) {
      EXPECT_EQ(result.Word[k], byte(5 + 2 * k) << 8 | byte(6 + 2 * k)) << "word " << k;
    }
    EXPECT_FALSE(engine().trigger_pulled());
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

// The EEPROM parameters through their exports, against the simulated EEPROM
// library: results, the caller's buffer, the event records of the swing read
// and the load and release of the library per request.
#include "service/eeprom_params.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "VynHw.h"
#include "support/event_records.h"
#include "support/fault_plan.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::Call;

// Starts the clock away from zero, so a record stamped with the time (7000) differs from one that
// carries 0 there.
constexpr uint64_t kStartMs = 7'000;
// The swing block holds only 0x10 to 0x4F, so a byte that still reads 0xAB was not written.
constexpr uint8_t kUntouchedByte = 0xAB;

using Buffer = std::array<uint8_t, LscEepromSwingParamSize>;

// The swing block the tests store: byte i holds 0x10 + i, so word k reads
// 0x13121110 + 0x04040404 * k.
Buffer SwingBlock() {
  Buffer block;
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x10 + i);
  return block;
}
// Four block bytes read as one little-endian word: for k = 1, bytes 4 to 7 are 0x14 to 0x17,
// giving 0x17161514.
uint32_t SwingWord(uint32_t k) { return 0x13121110u + 0x04040404u * k; }

class EepromParamsTest : public SimTest {
 protected:
  // Stores the block at offset 54, then applies the change, so a change can overwrite single bytes
  // of the block. Tests with several cases call this once per case to get a new scenario.
  void Start(const std::function<void(sim::EepromScenario&)>& change = {}) {
    sim::Scenario scenario;
    scenario.start_time_ns = kStartMs * sim::kNsPerMs;
    const Buffer block = SwingBlock();
    std::copy(block.begin(), block.end(), scenario.eeprom.contents.begin() + 54);
    if (change) change(scenario.eeprom);
    StartTerminal(scenario);
    MapEventLogWindow();
  }
  sim::SimEeprom& eeprom() { return terminal().eeprom(); }
};

TEST_F(EepromParamsTest, SwingReadCopiesTheBlockAndLogsItsFirstTwelveWords) {
  Start();
  // No fault is set on this plan; it only counts the library calls.
  FaultPlan calls;
  EventWatch events;
  Buffer buffer;
  buffer.fill(kUntouchedByte);
  EXPECT_EQ(LSCHwGetEepromSwingParam(buffer.data()), LscResultSuccess);
  EXPECT_EQ(buffer, SwingBlock()) << "words 12 to 15 reach the caller too";

  const uint32_t tick = static_cast<uint32_t>(kStartMs);
  // Twelve words take three 4134 records of four words each. Only the first of the three carries
  // the time, the other two hold 0 in its place, and words 12 to 15 appear in no record.
  EXPECT_EQ(events.Records(),
            (std::vector<EventRecord>{
                Event(4133, tick),
                Event(4134, tick, 0, SwingWord(0), SwingWord(1), SwingWord(2), SwingWord(3)),
                Event(4134, 0, 0, SwingWord(4), SwingWord(5), SwingWord(6), SwingWord(7)),
                Event(4134, 0, 0, SwingWord(8), SwingWord(9), SwingWord(10), SwingWord(11)),
            }));
  // One read fetches the whole block: 64 bytes from 54, which is 54 to 117.
  ASSERT_EQ(eeprom().reads().size(), 1u);
  EXPECT_EQ(eeprom().reads()[0].offset, 54u);
  EXPECT_EQ(eeprom().reads()[0].reserved, 0u);
  EXPECT_EQ(eeprom().reads()[0].count, 64u);
  EXPECT_EQ(calls.Count(Call::kLoadLibrary), 1);
  EXPECT_EQ(calls.Count(Call::kFreeLibrary), 1);
  EXPECT_EQ(eeprom().loaded(), 0u);
}

TEST_F(EepromParamsTest, SwingReadFailuresReport8AndLeaveTheirRecords) {
  const uint32_t t = static_cast<uint32_t>(kStartMs);
  struct Case {
    const char* what;
    std::function<void(sim::EepromScenario&)> change;
    std::vector<EventRecord> records;
    int frees;
  };
  // The records build up with how far the read got. A read error leaves 4134 with 1 and the error
  // code, then 2, then 3; a missing entry point starts at 2; an absent library leaves only 3. The
  // load is counted even when it fails, but there is then nothing to free, hence 0 frees.
  const Case kCases[] = {
      {"library absent",
       [](sim::EepromScenario& e) { e.present = false; },
       {Event(4133, t), Event(4134, t, 3)},
       0},
      {"entry point missing",
       [](sim::EepromScenario& e) { e.entry_point = false; },
       {Event(4133, t), Event(4134, t, 2), Event(4134, t, 3)},
       1},
      {"read error 5",
       [](sim::EepromScenario& e) { e.read_error = 5; },
       {Event(4133, t), Event(4134, t, 1, 5), Event(4134, t, 2), Event(4134, t, 3)},
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Start(c.change);
    FaultPlan calls;
    EventWatch events;
    Buffer buffer;
    buffer.fill(kUntouchedByte);
    EXPECT_EQ(LSCHwGetEepromSwingParam(buffer.data()), LscResultEepromFailed);
    // A failed read must leave every byte of the caller's buffer as it was.
    Buffer untouched;
    untouched.fill(kUntouchedByte);
    EXPECT_EQ(buffer, untouched);
    EXPECT_EQ(events.Records(), c.records);
    EXPECT_EQ(calls.Count(Call::kLoadLibrary), 1);
    EXPECT_EQ(calls.Count(Call::kFreeLibrary), c.frees);
    EXPECT_EQ(eeprom().loaded(), 0u);
  }
}

TEST_F(EepromParamsTest, ModelFlagCountsOnlyItsFirstByte) {
  struct Case {
    const char* what;
    std::function<void(sim::EepromScenario&)> change;
    int32_t result;
  };
  // Overwrites the four bytes from 106 on. The returned change holds its own copy of the bytes, so
  // it outlives this call.
  auto flag = [](std::array<uint8_t, 4> bytes) {
    return [bytes](sim::EepromScenario& e) {
      std::copy(bytes.begin(), bytes.end(), e.contents.begin() + 106);
    };
  };
  // The first four rows together rule out comparing all four bytes as one number: little-endian,
  // 01 FF FF FF would not be 1, and big-endian, 00 00 00 01 would be.
  const Case kCases[] = {
      {"01 00 00 00", flag({0x01, 0x00, 0x00, 0x00}), LscResultSuccess},
      {"01 FF FF FF", flag({0x01, 0xFF, 0xFF, 0xFF}), LscResultSuccess},
      {"02 00 00 00", flag({0x02, 0x00, 0x00, 0x00}), LscResultEepromFailed},
      {"00 00 00 01", flag({0x00, 0x00, 0x00, 0x01}), LscResultEepromFailed},
      {"library absent", [](sim::EepromScenario& e) { e.present = false; }, LscResultEepromFailed},
      {"entry point missing", [](sim::EepromScenario& e) { e.entry_point = false; },
       LscResultEepromFailed},
      {"read error", [](sim::EepromScenario& e) { e.read_error = 5; }, LscResultEepromFailed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Start(c.change);
    FaultPlan calls;
    EventWatch events;
    EXPECT_EQ(LSCHwCheckEepromModel(), c.result);
    EXPECT_TRUE(events.Records().empty()) << "the model check writes no event";
    EXPECT_EQ(calls.Count(Call::kLoadLibrary), 1);
    EXPECT_EQ(eeprom().loaded(), 0u);
    // A loop rather than a fixed count, so a case that records no read passes here as well.
    for (const sim::EepromRead& read : eeprom().reads()) {
      EXPECT_EQ(read.offset, 106u);
      EXPECT_EQ(read.count, 4u);
    }
  }
}

// The model flag lies inside the swing block, as byte 52 of it.
TEST_F(EepromParamsTest, BothWorkBeforeInitWithoutRecords) {
  // The block alone would put 0x10 + 52 = 0x44 at this offset, which the model check does not
  // accept.
  Start([](sim::EepromScenario& e) { e.contents[106] = 1; });
  // Start maps the window, so the pointer can only be cleared after it.
  g_state.EventLogWindow = nullptr;  // as at load: the log is not mapped yet
  Buffer expected = SwingBlock();
  expected[52] = 1;
  Buffer buffer{};
  EXPECT_EQ(LSCHwGetEepromSwingParam(buffer.data()), LscResultSuccess);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(LSCHwCheckEepromModel(), LscResultSuccess);
}

}  // namespace
}  // namespace vyn::test

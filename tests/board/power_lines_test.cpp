/*
 * Checks the engine's power-on, power-off and trigger sequences as exact lists of register writes
 * with their simulated times. Each write appears in two records under the same index: the board's
 * has address, value and time, and the witness's has the port state and the newest event just
 * before the write. Reading both at one index gives the order of writes, port changes and log
 * events. The witness must therefore be in place before the first register write, or the indices
 * drift apart.
 */
#include "board/power_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "board/io_witness.h"
#include "board/map_io.h"
#include "interface/driver_state.h"
#include "sim/board_windows.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using sim::BoardLine;
using sim::kNsPerMs;

constexpr uint64_t PAD = sim::kPadConfBase;
constexpr uint64_t PWR = sim::kPowerGpioBase;
constexpr uint64_t CTL = sim::kControlGpioBase;

// A register write as the hardware sees it.
struct Write {
  uint64_t base;
  uint32_t offset;
  uint8_t width;
  uint32_t value;
  bool operator==(const Write&) const = default;
};

// The width is converted to int because a uint8_t would print as a character. Hex is set again
// after it, since a stream keeps its number base.
std::ostream& operator<<(std::ostream& out, const Write& w) {
  return out << std::hex << "{" << w.base << " +" << w.offset << " w" << std::dec << int{w.width}
             << " := " << std::hex << w.value << "}";
}

Write Pad(uint32_t offset, uint32_t value) { return {PAD, offset, 16, value}; }
// Offset 0x190 takes the masked lines low and 0x194 takes them high. Offset 0x134 has one bit per
// line, 0 for output, and is written whole, so its values build up. For the control module
// 0xFFFFFFFF loses bit 30 and becomes 0xBFFFFFFF, then bit 19 for 0xBFF7FFFF, then bit 17 for
// 0xBFF5FFFF.
Write Gpio(uint64_t base, uint32_t offset, uint32_t value) { return {base, offset, 32, value}; }

// The sim's GPIO modules start with every line an input (output enable all 1).
const std::vector<Write> kPowerOnWrites = {
    Pad(0x8C, 0x1203),
    Pad(0x76, 0x1203),
    Pad(0x72, 0x1203),
    Pad(0x78, 0x1203),
    Pad(0x18A, 0x1203),
    Pad(0x70, 0x1703),
    Gpio(PWR, 0x190, 0x10000),
    Gpio(PWR, 0x134, 0xFFFEFFFF),
    Gpio(PWR, 0x180, 0x10000),
    Gpio(CTL, 0x190, 0x40000000),
    Gpio(CTL, 0x134, 0xBFFFFFFF),
    Gpio(CTL, 0x180, 0x40000000),
    Gpio(CTL, 0x190, 0x80000),
    Gpio(CTL, 0x134, 0xBFF7FFFF),
    Gpio(CTL, 0x180, 0x80000),
    Gpio(CTL, 0x190, 0x20000),
    Gpio(CTL, 0x134, 0xBFF5FFFF),
    Gpio(CTL, 0x180, 0x20000),
    Gpio(PWR, 0x194, 0x10000),  // supply on
    Gpio(CTL, 0x194, 0x20000),
    Gpio(CTL, 0x194, 0x80000),
    Gpio(CTL, 0x194, 0x40000000),
    Pad(0x140, 0x1718),
    Pad(0x142, 0x0200),
    Pad(0x146, 0x0000),
    Pad(0x144, 0x0100),
};
// Indices into the list above, counted from 0: six pads and four groups of three GPIO writes come
// before the supply, 6 + 12 = 18. They must be adjusted when a write is added or removed there.
constexpr size_t kSupplyOn = 18;
constexpr size_t kFirstControlRaised = 19;

const std::vector<Write> kPowerOffWrites = {
    Gpio(CTL, 0x190, 0x20000), Gpio(CTL, 0x190, 0x80000), Gpio(CTL, 0x190, 0x40000000),
    Pad(0x140, 0x010F),        Pad(0x142, 0x010F),        Pad(0x146, 0x010F),
    Pad(0x144, 0x010F),        Gpio(PWR, 0x190, 0x10000),  // supply off
    Pad(0x8C, 0x010F),         Pad(0x76, 0x010F),         Pad(0x72, 0x010F),
    Pad(0x78, 0x010F),         Pad(0x18A, 0x010F),        Pad(0x70, 0x010F),
};
// Writes 0 to 2 drop the control lines, 3 to 6 are the serial pads, 7 is the supply and 8 to 13
// are the line pads.
constexpr size_t kFirstSerialPadOff = 3;
constexpr size_t kSupplyOff = 7;
constexpr size_t kFirstLinePadOff = 8;

constexpr BoardLine kLines[] = {BoardLine::kEnginePower, BoardLine::kEngineLineA,
                                BoardLine::kTrigger, BoardLine::kEngineLineB};

class PowerLinesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    witness_ = std::make_unique<IoWitness>(terminal());
    // The power-on test compares from write 0, so mapping the windows must not write a register
    // itself.
    ASSERT_TRUE(InitMapIo());
  }
  void TearDown() override {
    witness_.reset();
    SimTest::TearDown();
  }

  // The register writes from index `from` on, with their times.
  std::vector<Write> WritesFrom(size_t from, std::vector<uint64_t>* times = nullptr) {
    std::vector<Write> writes;
    const auto all = terminal().board().Writes();
    for (size_t i = from; i < all.size(); ++i) {
      writes.push_back({all[i].base, all[i].offset, all[i].width, all[i].value});
      if (times != nullptr) times->push_back(all[i].time_ns);
    }
    return writes;
  }
  size_t WriteCount() { return terminal().board().Writes().size(); }
  IoWitness& witness() { return *witness_; }
  bool High(BoardLine line) { return terminal().board().LineHigh(line); }

 private:
  std::unique_ptr<IoWitness> witness_;
};

TEST_F(PowerLinesTest, PowerOnRaisesTheSupplyOnlyAfterTheLinesAreLowOutputs) {
  const uint64_t start_ns = now_ns();
  EventWatch events;
  EXPECT_TRUE(MdlPowerOn());

  std::vector<uint64_t> times;
  ASSERT_EQ(WritesFrom(0, &times), kPowerOnWrites);
  // Equal times show that the driver did not wait anywhere between these writes.
  for (size_t i = 0; i <= kSupplyOn; ++i) EXPECT_EQ(times[i], start_ns) << i;
  for (size_t i = kFirstControlRaised; i < times.size(); ++i) {
    EXPECT_EQ(times[i], times[kSupplyOn] + 1 * kNsPerMs) << "1 ms after the supply, write " << i;
  }
  EXPECT_GE(now_ns(), times.back() + 100 * kNsPerMs) << "the engine is given 100 ms";

  // The port opens after its pads have their port function, with RTS low.
  for (size_t i = 0; i < witness().writes.size(); ++i)
    EXPECT_FALSE(witness().writes[i].port_open) << i;
  EXPECT_TRUE(terminal().line().is_open());
  EXPECT_FALSE(terminal().line().rts());
  EXPECT_NE(g_state.SerialPort, os::kInvalidHandle);

  for (BoardLine line : kLines) EXPECT_TRUE(High(line)) << static_cast<int>(line);
  EXPECT_EQ(terminal().board().Register32(CTL, 0x134), ~(0x20000u | 0x80000u | 0x40000000u))
      << "the other lines of the module are left as they were";

  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4139, 4140}));
  EXPECT_EQ(witness().writes.front().newest_event, 4139u) << "the event comes first";
}

TEST_F(PowerLinesTest, PowerOffDropsTheSupplyOnlyAfterThePortIsClosedAndItsPadsAreSafe) {
  MdlPowerOn();
  // Power-on has already filled both records, so the checks start from this index. The event watch
  // is created after it for the same reason: it reports only what is logged from then on.
  const size_t from = WriteCount();
  const uint64_t start_ns = now_ns();
  EventWatch events;
  EXPECT_TRUE(MdlPowerOff());

  std::vector<uint64_t> times;
  ASSERT_EQ(WritesFrom(from, &times), kPowerOffWrites);
  for (size_t i = 0; i <= kSupplyOff; ++i) EXPECT_EQ(times[i], start_ns) << i;
  for (size_t i = kFirstLinePadOff; i < times.size(); ++i) {
    EXPECT_EQ(times[i], times[kSupplyOff] + 30 * kNsPerMs) << "30 ms after the supply, write " << i;
  }
  // The control lines drop with the port still open; it is closed before its
  // pads go to safe mode, and both before the supply drops.
  for (size_t i = 0; i < kFirstSerialPadOff; ++i)
    EXPECT_TRUE(witness().writes[from + i].port_open) << i;
  // Write 2 still saw the port open and write 3, the first serial pad, sees it closed, so the
  // close falls between the two, while the pads still have their port function.
  for (size_t i = kFirstSerialPadOff; i < kPowerOffWrites.size(); ++i) {
    EXPECT_FALSE(witness().writes[from + i].port_open) << i;
  }
  EXPECT_FALSE(terminal().line().is_open());
  EXPECT_EQ(g_state.SerialPort, os::kInvalidHandle);

  for (BoardLine line : kLines) EXPECT_FALSE(High(line)) << static_cast<int>(line);
  for (uint32_t pad : {0x8C, 0x76, 0x72, 0x78, 0x18A, 0x70, 0x140, 0x142, 0x144, 0x146}) {
    EXPECT_EQ(terminal().board().Register16(PAD, pad), 0x010F) << std::hex << pad;
  }
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4141, 4142}));
  EXPECT_EQ(witness().writes[from].newest_event, 4141u) << "the event comes first";
}

TEST_F(PowerLinesTest, PowerOnMarksEveryTemplatedParameterAsNotSent) {
  // Two different fill patterns tell a cleared field from an untouched one. A LastSent of all
  // zeros is what marks a parameter as not sent, while Command has to keep its 0x55.
  for (MdlCommandEntry& entry : g_state.CommandTable.Entry) {
    std::memset(entry.Command, 0x55, sizeof entry.Command);
    std::memset(entry.LastSent, 0xAA, sizeof entry.LastSent);
  }
  MdlPowerOn();
  for (size_t i = 0; i < kCommandTableEntries; ++i) {
    const MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    // Entry 56 is the last one cleared; from entry 57 on the fill must survive.
    const uint8_t expected_last_sent = i < 57 ? 0x00 : 0xAA;  // one per default template
    for (uint8_t byte : entry.LastSent) ASSERT_EQ(byte, expected_last_sent) << "entry " << i;
    for (uint8_t byte : entry.Command) ASSERT_EQ(byte, 0x55) << "entry " << i;
  }
}

TEST_F(PowerLinesTest, TriggerIsActiveLowAndLogsBeforeTheLineChanges) {
  MdlPowerOn();
  struct Step {
    bool (*operation)();
    Write write;
    uint32_t event;
    bool trigger_high;
  };
  const Step steps[] = {
      {MdlTriggerOn, Gpio(CTL, 0x190, 0x80000), 4143, false},
      {MdlTriggerOff, Gpio(CTL, 0x194, 0x80000), 4145, true},
  };
  // The powered pass has to come first, because the second pass switches the engine off and
  // nothing switches it on again.
  for (bool powered : {true, false}) {
    if (!powered) MdlPowerOff();
    for (const Step& step : steps) {
      SCOPED_TRACE(step.event);
      const size_t from = WriteCount();
      const uint64_t start_ns = now_ns();
      EventWatch events;
      EXPECT_TRUE(step.operation());
      EXPECT_EQ(WritesFrom(from), std::vector<Write>{step.write});
      EXPECT_EQ(events.Codes(), std::vector<uint32_t>{step.event});
      // The witness looks at the log before it passes a write on, so finding the step's own code
      // here proves that the event was logged before the line moved.
      EXPECT_EQ(witness().writes[from].newest_event, step.event);
      EXPECT_EQ(now_ns(), start_ns) << "nothing waits";
      // Unpowered too, the GPIO module takes the write; the supply stays off.
      EXPECT_EQ(High(BoardLine::kTrigger), step.trigger_high);
      EXPECT_EQ(High(BoardLine::kEnginePower), powered);
    }
  }
}

}  // namespace
}  // namespace vyn::test

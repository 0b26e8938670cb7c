/*
 * Tests the board's event log ring and the suspend marker against simulated RAM. Records are
 * checked both as whole events and as raw words at 32 bytes per slot, so the layout in memory is
 * pinned down as well as the values. Slot 0 is a header whose first word is the number of the slot
 * written last; records go to slots 1 to 255. A test has to map the window first, because until
 * then the log calls are refused.
 */
#include "board/event_log.h"

#include <gtest/gtest.h>

#include <cstring>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "sim/board_windows.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

class EventLogTest : public SimTest {
 protected:
  uint32_t* Header() {
    return reinterpret_cast<uint32_t*>(g_state.EventLogWindow + kEventRingOffset);
  }
  uint32_t Word(uint32_t slot, uint32_t word) {
    uint32_t value;
    std::memcpy(&value, g_state.EventLogWindow + kEventRingOffset + slot * 32 + word * 4, 4);
    return value;
  }
};

TEST_F(EventLogTest, UnmappedLogRefusesWritesAndReadsWithoutTouchingOutputs) {
  EXPECT_EQ(LSCHwWriteLog(4111, 0, 0, 0, 0, 0, 0, 0), LscResultNotMapped);
  // The sentinel is not zero, so an output that was cleared on refusal would show up as well as
  // one that was filled.
  uint32_t w[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(LSCHwReadLog(0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]),
            LscResultNotMapped);
  for (uint32_t word : w) EXPECT_EQ(word, 9u);
}

TEST_F(EventLogTest, RecordsAreStoredAsPassedAfterTheHeader) {
  MapEventLogWindow();
  EXPECT_EQ(*Header(), 0u) << "cleared RAM";
  EXPECT_EQ(LSCHwWriteLog(4150, 0, 7, 3, 6, 0xFFFFFFFF, 0x12345678, 8), 0);
  EXPECT_EQ(*Header(), 1u);
  EXPECT_EQ(ReadSlot(1), Event(4150, 0, 7, 3, 6, 0xFFFFFFFF, 0x12345678, 8));
  EXPECT_EQ(Word(1, 0), 4150u) << "at window offset 0x4000 + 32 x slot";
  EXPECT_EQ(ReadSlot(0).words[0], 1u) << "slot 0 reads the header";
}

TEST_F(EventLogTest, TheRingWrapsFrom255ToOneAndNeverWritesSlotZero) {
  MapEventLogWindow();
  struct Case {
    uint32_t header_before, slot_written;
  };
  // A record goes to the header value plus one, or to slot 1 when that leaves the range 1 to 255:
  // 254 gives 255, and 255 gives 1. 0xFFFFFFFF plus one overflows to 0, which would hit the header
  // itself, so it too must end up at 1.
  for (const Case& c :
       {Case{0, 1}, Case{1, 2}, Case{254, 255}, Case{255, 1}, Case{256, 1}, Case{0xFFFFFFFF, 1}}) {
    SCOPED_TRACE(c.header_before);
    *Header() = c.header_before;
    Header()[1] = 0xAAAA;  // the rest of the header slot stays as it is
    ASSERT_EQ(LSCHwWriteLog(4143, 0, 0, 0, 0, 0, 0, c.header_before), 0);
    EXPECT_EQ(*Header(), c.slot_written);
    EXPECT_EQ(Word(c.slot_written, 0), 4143u);
    // Four of the cases write slot 1. The last word carries the case's own header value, so a
    // record left by an earlier case cannot pass for this one.
    EXPECT_EQ(Word(c.slot_written, 7), c.header_before);
    EXPECT_EQ(Header()[1], 0xAAAAu);
  }
}

TEST_F(EventLogTest, ReadLogRefusesSlotsOutsideTheRing) {
  MapEventLogWindow();
  LSCHwWriteLog(4111, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t slot : {-1, 256, 511, 100000}) {
    SCOPED_TRACE(slot);
    uint32_t w[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(LSCHwReadLog(slot, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]),
              LscResultNotMapped);
    for (uint32_t word : w) EXPECT_EQ(word, 9u);
  }
  EXPECT_EQ(ReadSlot(255), EventRecord{}) << "the last slot of the ring reads fine";
}

TEST_F(EventLogTest, SuspendMarkerMustBeExactlySpsiAtOffset24) {
  EXPECT_EQ(InSuspendSequence(), 0) << "window not mapped";
  g_state.SuspendAreaWindow = static_cast<uint8_t*>(os::MapIoSpace(sim::kSuspendRamBase, 0x2000));
  uint8_t* area = g_state.SuspendAreaWindow;
  struct Case {
    uint32_t offset;
    const char* bytes;
    int32_t result;
  };
  for (const Case& c : {Case{24, "SPSI", 1}, Case{24, "SPSX", 0}, Case{24, "spsi", 0},
                        Case{25, "SPSI", 0}, Case{23, "SPSI", 0}}) {
    SCOPED_TRACE(testing::Message() << c.bytes << " at " << c.offset);
    // Clearing first keeps bytes of the previous case out of the result. With the marker at 23,
    // the four bytes at 24 are "PSI" and a zero; at 25 they are a zero and "SPS".
    std::memset(area, 0, 64);
    std::memcpy(area + c.offset, c.bytes, 4);
    EXPECT_EQ(InSuspendSequence(), c.result);
  }
}

}  // namespace
}  // namespace vyn::test

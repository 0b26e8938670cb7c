/*
 * Tests how the board's five memory windows are mapped and unmapped. A witness placed over the
 * terminal records each attempt with its size, while the simulated board tells which windows are
 * mapped and can make one of them fail. The driver's own pointers are held against both. Repeated
 * calls may map only what is missing, and unmapping gives back the three register windows but
 * keeps the event log and the suspend area.
 */
#include "board/map_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VynHw.h"
#include "board/io_witness.h"
#include "interface/driver_state.h"
#include "sim/board_windows.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using Range = IoWitness::Range;

struct Window {
  uint64_t base;
  uint32_t size;
  // A function and not a stored pointer, because the driver's pointer changes as windows come and
  // go and has to be read at the moment of the check.
  void* (*pointer)();
};

// In mapping order.
const Window kWindows[] = {
    {sim::kControlGpioBase, 0x1A0, []() -> void* { return g_state.ControlGpioWindow; }},
    {sim::kPowerGpioBase, 0x1A0, []() -> void* { return g_state.PowerGpioWindow; }},
    {sim::kEventLogRamBase, 0x8000, []() -> void* { return g_state.EventLogWindow; }},
    {sim::kPadConfBase, 0x710, []() -> void* { return g_state.PadConfWindow; }},
    {sim::kSuspendRamBase, 0x2000, []() -> void* { return g_state.SuspendAreaWindow; }},
};

class MapIoTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    witness_ = std::make_unique<IoWitness>(terminal());
  }
  // The witness refers to the terminal it was built on and may reinstall that terminal's backend
  // when destroyed, so it has to go before the terminal is replaced and be built anew afterwards.
  void RestartTerminal() {
    witness_.reset();
    StartTerminal({});
    witness_ = std::make_unique<IoWitness>(terminal());
  }
  void TearDown() override {
    witness_.reset();
    SimTest::TearDown();
  }
  IoWitness& witness() { return *witness_; }
  sim::BoardWindows& board() { return terminal().board(); }

 private:
  std::unique_ptr<IoWitness> witness_;
};

TEST_F(MapIoTest, MapsTheFiveWindowsInOrderAndNeverTwice) {
  ASSERT_TRUE(InitMapIo());
  std::vector<Range> expected;
  for (const Window& w : kWindows) {
    expected.push_back({w.base, w.size});
    EXPECT_EQ(w.pointer(), board().Memory(w.base)) << std::hex << w.base;
  }
  EXPECT_EQ(witness().maps, expected);

  EXPECT_TRUE(InitMapIo());
  EXPECT_EQ(witness().maps.size(), 5u) << "the second call maps nothing";
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(MapIoTest, AFailingStepStopsThereAndALaterCallMapsOnlyWhatIsMissing) {
  for (size_t failing = 0; failing < std::size(kWindows); ++failing) {
    SCOPED_TRACE(failing + 1);
    RestartTerminal();
    const uint64_t base = kWindows[failing].base;
    board().FailMapping(base);

    EXPECT_FALSE(InitMapIo());
    EXPECT_EQ(debug_lines(),
              std::vector<std::string>{"Excep@K,1,[VYN],MmMapIoSpace" +
                                       std::to_string(failing + 1) + " failed,E\r\n"});
    for (size_t i = 0; i < std::size(kWindows); ++i) {
      const Window& w = kWindows[i];
      EXPECT_EQ(w.pointer() != nullptr, i < failing) << std::hex << w.base;
      // The board counts successful mappings, so the failed step shows 0 here, while the witness
      // also lists the failed attempt. With failing at 3, three windows have one call each and the
      // witness holds four entries.
      EXPECT_EQ(board().map_calls(w.base), i < failing ? 1u : 0u) << std::hex << w.base;
    }
    EXPECT_EQ(witness().maps.size(), failing + 1) << "later steps are not attempted";
    // At index 2 the log is itself the window that failed, so it is mapped from index 3 on.
    const bool log_mapped = failing > 2;  // the log is step 3
    EXPECT_EQ(LSCHwWriteLog(4111, 0, 0, 0, 0, 0, 0, 0),
              log_mapped ? LscResultSuccess : LscResultNotMapped);

    board().FailMapping(base, false);
    EXPECT_TRUE(InitMapIo());
    for (const Window& w : kWindows) EXPECT_EQ(board().map_calls(w.base), 1u) << std::hex << w.base;
    EXPECT_TRUE(witness().unmaps.empty()) << "nothing is unmapped on failure";
  }
}

TEST_F(MapIoTest, DeinitUnmapsOnlyTheRegisterWindowsAndTheLogStaysUsable) {
  ASSERT_TRUE(InitMapIo());
  uint8_t* const log = g_state.EventLogWindow;
  uint8_t* const suspend = g_state.SuspendAreaWindow;
  // Written before the unmapping, so that a result of 1 afterwards shows the suspend area is still
  // read through the same window.
  std::memcpy(suspend + 24, "SPSI", 4);

  EXPECT_TRUE(DeinitMapIo());
  // The sizes matter too, since a window must be unmapped with the size it was mapped with.
  EXPECT_EQ(witness().unmaps, (std::vector<Range>{{sim::kControlGpioBase, 0x1A0},
                                                  {sim::kPowerGpioBase, 0x1A0},
                                                  {sim::kPadConfBase, 0x710}}));
  EXPECT_EQ(g_state.ControlGpioWindow, nullptr);
  EXPECT_EQ(g_state.PowerGpioWindow, nullptr);
  EXPECT_EQ(g_state.PadConfWindow, nullptr);
  EXPECT_EQ(g_state.EventLogWindow, log);
  EXPECT_EQ(g_state.SuspendAreaWindow, suspend);
  EXPECT_TRUE(board().mapped(sim::kEventLogRamBase));
  EXPECT_TRUE(board().mapped(sim::kSuspendRamBase));
  EXPECT_EQ(LSCHwWriteLog(4142, 1, 2, 3, 4, 5, 6, 7), LscResultSuccess);
  EXPECT_EQ(ReadSlot(static_cast<int32_t>(NewestSlot())), Event(4142, 1, 2, 3, 4, 5, 6, 7));
  EXPECT_EQ(InSuspendSequence(), 1);

  EXPECT_TRUE(DeinitMapIo());
  EXPECT_EQ(witness().unmaps.size(), 3u) << "nothing left to unmap";

  // A new start maps the register windows again, and only them.
  EXPECT_TRUE(InitMapIo());
  // Five mappings from the first start plus three from this one.
  EXPECT_EQ(witness().maps.size(), 8u);
  EXPECT_EQ(board().map_calls(sim::kEventLogRamBase), 1u);
  EXPECT_EQ(board().map_calls(sim::kControlGpioBase), 2u);
}

TEST_F(MapIoTest, DeinitWithNothingMappedDoesNothing) {
  EXPECT_TRUE(DeinitMapIo());
  EXPECT_TRUE(witness().unmaps.empty());
}

}  // namespace
}  // namespace vyn::test

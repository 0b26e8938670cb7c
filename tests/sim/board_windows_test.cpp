// The simulated board's GPIO modules as a replay presets them: a module whose
// output enable was set before the driver mapped it has all its registers,
// its lines stay low until driven, and the driver finds the enable as set.
#include "sim/board_windows.h"

#include <gtest/gtest.h>

#include "sim/virtual_clock.h"

namespace vyn::test {
namespace {

using sim::BoardLine;

TEST(BoardWindowsTest, AModulePresetBeforeItIsMappedHasItsRegistersAndItsLinesLow) {
  constexpr uint32_t kControlLinesEnabled = 0xBFF5FFFF;  // line_a, trigger, line_b
  constexpr uint32_t kTriggerLine = 1u << 19;
  sim::VirtualClock clock;
  sim::BoardWindows board(clock);
  board.PresetOutputEnable(sim::kControlGpioBase, kControlLinesEnabled);
  for (const BoardLine line : {BoardLine::kEnginePower, BoardLine::kEngineLineA,
                               BoardLine::kTrigger, BoardLine::kEngineLineB}) {
    EXPECT_FALSE(board.LineHigh(line)) << static_cast<int>(line);
  }

  void* control = board.Map(sim::kControlGpioBase, sim::kGpioModuleBytes);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(board.Read32(control, sim::kGpioOutputEnable), kControlLinesEnabled);
  EXPECT_EQ(board.Read32(control, sim::kGpioDataOut), 0u);
  board.Write32(control, sim::kGpioSetDataOut, kTriggerLine);
  EXPECT_TRUE(board.LineHigh(BoardLine::kTrigger)) << "an enabled line drives what is set";
}

}  // namespace
}  // namespace vyn::test

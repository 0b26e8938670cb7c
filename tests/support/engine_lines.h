// Drives the engine's supply and trigger lines straight through the
// simulated GPIO modules, as the power and trigger sequences would, for tests
// that run without those sequences. The engine model sees them through the
// board, as it sees the driver's own writes.
#pragma once

#include <cstdint>

#include "sim/terminal.h"

namespace vyn::test {

inline constexpr uint32_t kGpioWindowBytes = 0x1A0;
inline constexpr uint32_t kEnginePowerBit = 1u << 16;
inline constexpr uint32_t kTriggerBit = 1u << 19;

inline void DriveGpioLine(sim::Terminal& terminal, uint64_t base, uint32_t bit, bool high) {
  sim::BoardWindows& board = terminal.board();
  void* gpio = board.Map(base, kGpioWindowBytes);
  board.Write32(gpio, sim::kGpioOutputEnable, board.Read32(gpio, sim::kGpioOutputEnable) & ~bit);
  board.Write32(gpio, high ? sim::kGpioSetDataOut : sim::kGpioClearDataOut, bit);
}

inline void SetEnginePower(sim::Terminal& terminal, bool on) {
  DriveGpioLine(terminal, sim::kPowerGpioBase, kEnginePowerBit, on);
}

// Pulled means the line low: the trigger is active low.
inline void SetTriggerPulled(sim::Terminal& terminal, bool pulled) {
  DriveGpioLine(terminal, sim::kControlGpioBase, kTriggerBit, !pulled);
}

}  // namespace vyn::test

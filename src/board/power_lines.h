// The scan engine's supply, control lines and trigger line, switched by
// register writes in the GPIO and pad configuration windows, with the serial
// port to the engine opened and closed as part of the power sequence. The
// windows must be mapped; nothing here checks or reports a failure.
#pragma once

#include <cstdint>

namespace vyn {

// GPIO module registers (32-bit words).
inline constexpr uint32_t kGpioOutputEnable = 0x134;  // a 0 bit makes the line an output
inline constexpr uint32_t kGpioClearWakeupEnable = 0x180;
inline constexpr uint32_t kGpioClearDataOut = 0x190;
inline constexpr uint32_t kGpioSetDataOut = 0x194;

// The engine's lines, as bits of their GPIO module.
inline constexpr uint32_t kEnginePowerLine = 1u << 16;  // power window; high = powered
inline constexpr uint32_t kEngineLineA = 1u << 17;      // control window
inline constexpr uint32_t kTriggerLine = 1u << 19;      // control window; active low
inline constexpr uint32_t kEngineLineB = 1u << 30;      // control window

// Pad configuration fields (16-bit pad registers).
inline constexpr uint16_t kPadModePrimary = 0;
inline constexpr uint16_t kPadModeGpio = 3;
inline constexpr uint16_t kPadModeSafe = 7;
inline constexpr uint16_t kPadPullEnable = 1u << 3;
inline constexpr uint16_t kPadPullUp = 1u << 4;
inline constexpr uint16_t kPadInputEnable = 1u << 8;
inline constexpr uint16_t kPadOffModeEnable = 1u << 9;
inline constexpr uint16_t kPadOffModeOutputEnable = 1u << 10;
inline constexpr uint16_t kPadOffModePullEnable = 1u << 12;

// Every engine pad at power-off: safe mode, pulled down, input.
inline constexpr uint16_t kPadSafe = kPadModeSafe | kPadPullEnable | kPadInputEnable;
static_assert(kPadSafe == 0x010F);

// Engine supply on, control lines high, trigger released, serial port open
// with RTS low, every engine parameter marked as not yet sent. Events 4139
// and 4140. Always true.
bool MdlPowerOn();
// Control lines low, serial port closed, pads to safe mode, supply off.
// Events 4141 and 4142. Always true.
bool MdlPowerOff();
// Trigger line low (scanning). Event 4143, written before the line changes.
bool MdlTriggerOn();
// Trigger line high (released). Event 4145, written before the line changes.
bool MdlTriggerOff();

}  // namespace vyn

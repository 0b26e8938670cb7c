/*
 * Switches the engine's supply, control lines and trigger through the GPIO and pad windows held in
 * g_state. Power-on prepares pads and low outputs, raises the supply, then the control lines, and
 * opens the serial port last; power-off drops the control lines and closes the port before the
 * supply falls. The trigger functions just move one line, which power-on has already made an
 * output.
 */
#include "board/power_lines.h"

#include <cstddef>

#include "board/event_codes.h"
#include "board/event_log.h"
#include "config/command_table.h"
#include "interface/driver_state.h"
#include "platform/os.h"
#include "serial/serial_port.h"

namespace vyn {

namespace {

struct PadSetting {
  uint32_t offset;
  uint16_t value;
};

// 3 for GPIO mode, 0x200 and 0x1000 add up to 0x1203; the input variant adds 0x100 and 0x400,
// which gives 0x1703.
constexpr uint16_t kPadLineGpio = kPadModeGpio | kPadOffModeEnable | kPadOffModePullEnable;
constexpr uint16_t kPadLineGpioInput = kPadLineGpio | kPadInputEnable | kPadOffModeOutputEnable;
static_assert(kPadLineGpio == 0x1203 && kPadLineGpioInput == 0x1703);

// The engine line pads, in the order both sequences set them.
constexpr PadSetting kEngineLinePads[] = {
    {0x8C, kPadLineGpio}, {0x76, kPadLineGpio},  {0x72, kPadLineGpio},
    {0x78, kPadLineGpio}, {0x18A, kPadLineGpio}, {0x70, kPadLineGpioInput},
};

constexpr uint16_t kPadSerialReceive = kPadModePrimary | kPadPullEnable | kPadPullUp |
                                       kPadInputEnable | kPadOffModeEnable |
                                       kPadOffModeOutputEnable | kPadOffModePullEnable;
constexpr uint16_t kPadSerialOffMode = kPadModePrimary | kPadOffModeEnable;
constexpr uint16_t kPadSerialInput = kPadModePrimary | kPadInputEnable;
constexpr uint16_t kPadSerialPlain = kPadModePrimary;
static_assert(kPadSerialReceive == 0x1718 && kPadSerialOffMode == 0x0200 &&
              kPadSerialInput == 0x0100 && kPadSerialPlain == 0x0000);

// The four pads of the engine's serial port, in the order both sequences set
// them, with their port function at power-on.
constexpr PadSetting kSerialPads[] = {
    {0x140, kPadSerialReceive},
    {0x142, kPadSerialOffMode},
    {0x146, kPadSerialPlain},
    {0x144, kPadSerialInput},
};

// Holds a pointer to the g_state field, not the window's address, because the address is known
// only once the window is mapped, while these tables are compile-time constants.
struct Line {
  void* DriverState::*window;
  uint32_t bit;
};

constexpr Line kPowerLine = {&DriverState::PowerGpioWindow, kEnginePowerLine};

// Held low and made outputs before the supply rises, in this order.
constexpr Line kLinesMadeOutputs[] = {
    kPowerLine,
    {&DriverState::ControlGpioWindow, kEngineLineB},
    {&DriverState::ControlGpioWindow, kTriggerLine},
    {&DriverState::ControlGpioWindow, kEngineLineA},
};

// Raised after the supply and dropped before it, in the same order.
constexpr uint32_t kControlLines[] = {kEngineLineA, kTriggerLine, kEngineLineB};

constexpr uint32_t kSupplySettleMs = 1;
constexpr uint32_t kEngineStartMs = 100;
constexpr uint32_t kSupplyDropMs = 30;

template <size_t N>
void SetPads(const PadSetting (&pads)[N]) {
  for (const PadSetting& pad : pads) os::IoWrite16(g_state.PadConfWindow, pad.offset, pad.value);
}

// Only the offsets and their order are used here; the value in each row belongs to power-on.
template <size_t N>
void SetPadsSafe(const PadSetting (&pads)[N]) {
  for (const PadSetting& pad : pads) os::IoWrite16(g_state.PadConfWindow, pad.offset, kPadSafe);
}

void DriveLow(const Line& line) {
  os::IoWrite32(g_state.*line.window, kGpioClearDataOut, line.bit);
}
void DriveHigh(const Line& line) { os::IoWrite32(g_state.*line.window, kGpioSetDataOut, line.bit); }

void MakeLowOutput(const Line& line) {
  void* window = g_state.*line.window;
  // The low level is set before the output is enabled, so the line cannot start out driving an old
  // high level.
  DriveLow(line);
  // Only this line's bit is cleared. For bit 16 the mask is 0xFFFEFFFF, which keeps the direction
  // of the other 31 lines.
  os::IoWrite32(window, kGpioOutputEnable, os::IoRead32(window, kGpioOutputEnable) & ~line.bit);
  os::IoWrite32(window, kGpioClearWakeupEnable, line.bit);
}

void WriteControl(uint32_t reg, uint32_t bit) {
  os::IoWrite32(g_state.ControlGpioWindow, reg, bit);
}

}  // namespace

bool MdlPowerOn() {
  LogEvent(kEventPowerOnBegin);
  SetPads(kEngineLinePads);
  for (const Line& line : kLinesMadeOutputs) MakeLowOutput(line);
  DriveHigh(kPowerLine);
  os::Sleep(kSupplySettleMs);
  // High is the released state of the trigger line, so the engine does not start out scanning.
  for (uint32_t bit : kControlLines) WriteControl(kGpioSetDataOut, bit);
  SetPads(kSerialPads);
  SerOpen();
  SerClearRTS(0);   // nothing pending: RTS drops at once
  ClearLastSent();  // the engine starts afresh: the next upload sends every entry
  os::Sleep(kEngineStartMs);
  LogEvent(kEventPowerOnEnd);
  return true;
}

bool MdlPowerOff() {
  LogEvent(kEventPowerOffBegin);
  for (uint32_t bit : kControlLines) WriteControl(kGpioClearDataOut, bit);
  SerClose();
  SetPadsSafe(kSerialPads);
  DriveLow(kPowerLine);
  os::Sleep(kSupplyDropMs);
  // The line pads stay in GPIO mode through the 30 ms wait, so the lines are still held low while
  // the supply falls.
  SetPadsSafe(kEngineLinePads);
  LogEvent(kEventPowerOffEnd);
  return true;
}

bool MdlTriggerOn() {
  LogEvent(kEventTriggerOn);
  WriteControl(kGpioClearDataOut, kTriggerLine);
  return true;
}

bool MdlTriggerOff() {
  LogEvent(kEventTriggerOff);
  WriteControl(kGpioSetDataOut, kTriggerLine);
  return true;
}

}  // namespace vyn

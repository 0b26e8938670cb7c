// The five windows of physical address space the driver works through: the
// two GPIO modules and the pad configuration module that switch the engine,
// and the two areas of RAM shared with the rest of the terminal.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr uint64_t kControlGpioBase = 0x48055000;
inline constexpr uint64_t kPowerGpioBase = 0x4805D000;
inline constexpr uint64_t kEventLogBase = 0x8009B000;
inline constexpr uint64_t kPadConfBase = 0x4A100000;
inline constexpr uint64_t kSuspendAreaBase = 0x80017000;

inline constexpr uint32_t kGpioWindowBytes = 0x1A0;
inline constexpr uint32_t kEventLogWindowBytes = 0x8000;
inline constexpr uint32_t kPadConfWindowBytes = 0x710;
inline constexpr uint32_t kSuspendAreaWindowBytes = 0x2000;

// Maps every window not mapped yet, in mapping order. False when a mapping
// failed: its message is printed, earlier windows stay mapped and later ones
// are not attempted.
bool InitMapIo();

// Unmaps the three register windows. The RAM windows stay mapped for the
// life of the process, so the event log outlives the driver's use of the
// engine. Always true.
bool DeinitMapIo();

}  // namespace vyn

// The terminal's physical windows as the desktop backends keep them: shared
// memory (a file on Linux, a named file mapping on Windows) that another
// process can map too, acting like the modules behind them. Only these five
// windows exist.
//
// A new window starts zeroed, except that a GPIO module's output enable reads
// all ones (every line an input), as after reset. In a GPIO module a write to
// set or clear data out changes data out (0x13C) atomically, and reading
// either of them gives data out; the edges of data out are latched at 0x198
// (rose) and 0x19C (fell) until written back as 1; every other register
// keeps what was written.
#pragma once

#include <cstdint>
#include <string>

namespace vyn::platform {

enum class WindowKind : uint8_t { kGpio, kRegisters, kRam };

struct KnownWindow {
  uint64_t base;
  uint32_t size;
  WindowKind kind;
};

// Physical bases of the windows.
inline constexpr uint64_t kControlGpioBase = 0x48055000;
inline constexpr uint64_t kPowerGpioBase = 0x4805D000;
inline constexpr uint64_t kPadConfBase = 0x4A100000;
inline constexpr uint64_t kEventLogRamBase = 0x8009B000;
inline constexpr uint64_t kSuspendRamBase = 0x80017000;

// GPIO module registers, in a module of kGpioModuleBytes.
inline constexpr uint32_t kGpioModuleBytes = 0x1A0;
inline constexpr uint32_t kGpioOutputEnable = 0x134;
inline constexpr uint32_t kGpioResetOutputEnable = 0xFFFFFFFF;  // every line an input
inline constexpr uint32_t kGpioDataOut = 0x13C;
inline constexpr uint32_t kGpioClearWakeupEnable = 0x180;
inline constexpr uint32_t kGpioClearDataOut = 0x190;
inline constexpr uint32_t kGpioSetDataOut = 0x194;

// The window at `physical_address`, or nullptr.
const KnownWindow* FindKnownWindow(uint64_t physical_address);

// "window-" and the base in eight upper-case hexadecimal digits.
std::string WindowFileName(uint64_t physical_address);

// Register accesses on a window's shared bytes, atomic so that a process
// watching the same memory never sees a torn value.
uint32_t ReadWindow32(WindowKind kind, uint8_t* window, uint32_t offset);
void WriteWindow32(WindowKind kind, uint8_t* window, uint32_t offset, uint32_t value);
void WriteWindow16(uint8_t* window, uint32_t offset, uint16_t value);

// The mapping of `window` (a map from a window's first byte to its mapping,
// which has a `size`) when an access of `width` bytes at `offset` is aligned
// and lies inside it; nullptr otherwise. Compared without adding, so that an
// offset near 2^32 cannot wrap round into the window.
template <typename Mappings>
const typename Mappings::mapped_type* FindAccess(const Mappings& mappings, void* window,
                                                 uint32_t offset, uint32_t width) {
  const auto it = mappings.find(static_cast<uint8_t*>(window));
  if (it == mappings.end() || offset % width != 0 || width > it->second.size ||
      offset > it->second.size - width) {
    return nullptr;
  }
  return &it->second;
}

}  // namespace vyn::platform

#include "platform/window_registers.h"

#include <atomic>
#include <cstdio>

namespace vyn::platform {

namespace {

// Latches of the data-out edges, for a process that watches the lines only
// now and then: a bit is set when its line rose (or fell) and stays set until
// written back as 1, so a short pulse between two looks is not lost.
constexpr uint32_t kGpioRoseLatch = 0x198;
constexpr uint32_t kGpioFellLatch = 0x19C;

constexpr KnownWindow kWindows[] = {
    {kControlGpioBase, kGpioModuleBytes, WindowKind::kGpio},
    {kPowerGpioBase, kGpioModuleBytes, WindowKind::kGpio},
    {kEventLogRamBase, 0x8000, WindowKind::kRam},
    {kPadConfBase, 0x710, WindowKind::kRegisters},
    {kSuspendRamBase, 0x2000, WindowKind::kRam},
};

template <typename T>
std::atomic_ref<T> At(uint8_t* window, uint32_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(window + offset));
}

}  // namespace

const KnownWindow* FindKnownWindow(uint64_t physical_address) {
  for (const KnownWindow& known : kWindows) {
    if (known.base == physical_address) return &known;
  }
  return nullptr;
}

std::string WindowFileName(uint64_t physical_address) {
  char name[32];
  std::snprintf(name, sizeof name, "window-%08llX",
                static_cast<unsigned long long>(physical_address));
  return name;
}

uint32_t ReadWindow32(WindowKind kind, uint8_t* window, uint32_t offset) {
  if (kind == WindowKind::kGpio && (offset == kGpioSetDataOut || offset == kGpioClearDataOut)) {
    offset = kGpioDataOut;
  }
  return At<uint32_t>(window, offset).load();
}

void WriteWindow32(WindowKind kind, uint8_t* window, uint32_t offset, uint32_t value) {
  if (kind != WindowKind::kGpio) {
    At<uint32_t>(window, offset).store(value);
    return;
  }
  auto word = [window](uint32_t at) { return At<uint32_t>(window, at); };
  switch (offset) {
    case kGpioSetDataOut:
      word(kGpioRoseLatch).fetch_or(value & ~word(kGpioDataOut).fetch_or(value));
      break;
    case kGpioClearDataOut:
      word(kGpioFellLatch).fetch_or(value & word(kGpioDataOut).fetch_and(~value));
      break;
    case kGpioRoseLatch:
    case kGpioFellLatch:
      word(offset).fetch_and(~value);  // written as 1: cleared
      break;
    default:
      word(offset).store(value);
      break;
  }
}

void WriteWindow16(uint8_t* window, uint32_t offset, uint16_t value) {
  At<uint16_t>(window, offset).store(value);
}

}  // namespace vyn::platform

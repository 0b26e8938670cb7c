#include "platform/register_names.h"

#include <cinttypes>
#include <cstdio>

#include "platform/window_registers.h"

namespace vyn::platform {

namespace {

struct Named {
  uint64_t key;
  const char* name;
};

constexpr Named kWindows[] = {
    {kControlGpioBase, "gpio_control"}, {kPowerGpioBase, "gpio_power"},   {kPadConfBase, "padconf"},
    {kEventLogRamBase, "event_ram"},    {kSuspendRamBase, "suspend_ram"},
};

constexpr Named kGpioRegisters[] = {
    {kGpioOutputEnable, "OE"},
    {kGpioDataOut, "DATAOUT"},
    {kGpioClearWakeupEnable, "CLEARWAKEUPENA"},
    {kGpioClearDataOut, "CLEARDATAOUT"},
    {kGpioSetDataOut, "SETDATAOUT"},
};

struct Line {
  uint64_t base;
  uint32_t bit;
  const char* name;
};

// The engine's supply, control and trigger lines (the trigger is active low).
constexpr Line kLines[] = {
    {kPowerGpioBase, 1u << 16, "power"},
    {kControlGpioBase, 1u << 17, "line_a"},
    {kControlGpioBase, 1u << 19, "trigger"},
    {kControlGpioBase, 1u << 30, "line_b"},
};

template <size_t N>
const char* Find(const Named (&table)[N], uint64_t key) {
  for (const Named& entry : table) {
    if (entry.key == key) return entry.name;
  }
  return nullptr;
}

bool IsGpio(uint64_t base) {
  const KnownWindow* window = FindKnownWindow(base);
  return window != nullptr && window->kind == WindowKind::kGpio;
}

}  // namespace

void DescribeRegisterWrite(uint64_t base, uint32_t offset, uint32_t width_bits, uint32_t value,
                           char* text, size_t size) {
  const char* window = Find(kWindows, base);
  const char* reg = IsGpio(base) ? Find(kGpioRegisters, offset) : nullptr;
  char where[24];
  if (window == nullptr) {
    std::snprintf(where, sizeof where, "0x%08" PRIX64, base);
    window = where;
  }
  const int digits = static_cast<int>(width_bits / 4);
  if (reg != nullptr) {
    std::snprintf(text, size, "%s.%s=0x%0*" PRIX32, window, reg, digits, value);
  } else {
    std::snprintf(text, size, "%s+0x%03" PRIX32 "=0x%0*" PRIX32, window, offset, digits, value);
  }
}

void LinesWritten(uint64_t base, uint32_t offset, uint32_t value, char* text, size_t size) {
  size_t used = 0;
  if (size > 0) text[0] = 0;
  if (offset != kGpioSetDataOut && offset != kGpioClearDataOut) return;
  for (const Line& line : kLines) {
    if (line.base != base || (value & line.bit) == 0) continue;
    const int n = std::snprintf(text + used, size - used, "%s%s", used > 0 ? "," : "", line.name);
    if (n < 0 || static_cast<size_t>(n) >= size - used) return;
    used += static_cast<size_t>(n);
  }
}

}  // namespace vyn::platform

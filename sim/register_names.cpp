/*
 * Turns one register write into a line of text by searching one table for the window's base and
 * another for the offset in it, printing a hexadecimal number for whatever has no entry.
 */
#include "register_names.h"

#include <cinttypes>
#include <cstdio>

namespace vyn::sim {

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

template <size_t N>
const char* Find(const Named (&table)[N], uint64_t key) {
  for (const Named& entry : table) {
    if (entry.key == key) return entry.name;
  }
  return nullptr;
}

}  // namespace

std::string DescribeRegisterWrite(const RegisterAccess& write) {
  char text[96];
  const char* window = Find(kWindows, write.base);
  const bool gpio = write.base == kControlGpioBase || write.base == kPowerGpioBase;
  // Offsets get names only in the two GPIO windows, since the same number elsewhere is a different
  // register.
  const char* reg = gpio ? Find(kGpioRegisters, write.offset) : nullptr;
  // Declared out here because `window` may point into it until the text is built.
  char where[48];
  if (window == nullptr) {
    std::snprintf(where, sizeof where, "0x%08" PRIX64, write.base);
    window = where;
  }
  if (reg != nullptr) {
    // `width / 4` is the count of hexadecimal digits: width 16 and value 5 give 0x0005.
    std::snprintf(text, sizeof text, "%s.%s=0x%0*" PRIX32, window, reg, write.width / 4,
                  write.value);
  } else {
    std::snprintf(text, sizeof text, "%s+0x%03" PRIX32 "=0x%0*" PRIX32, window, write.offset,
                  write.width / 4, write.value);
  }
  return text;
}

}  // namespace vyn::sim

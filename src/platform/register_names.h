// The terminal's registers by name, for people: line traces, timelines and
// session recordings write "gpio_power.SETDATAOUT=0x00010000". A write that
// sets or clears one of the engine's lines also has the lines' names
// ("power", "trigger"). Writes into a caller's buffer: no heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn::platform {

// "gpio_control.CLEARDATAOUT=0x00080000", or "padconf+0x08C=0x1203" for a
// register without a name; cut to fit `size` (64 always suffices).
void DescribeRegisterWrite(uint64_t base, uint32_t offset, uint32_t width_bits, uint32_t value,
                           char* text, size_t size);

// The engine's lines a 32-bit write sets or clears, their names separated by
// ',' ("trigger", "line_a,trigger,line_b"); empty for any other write.
void LinesWritten(uint64_t base, uint32_t offset, uint32_t value, char* text, size_t size);

}  // namespace vyn::platform

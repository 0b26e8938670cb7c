// Timing on the performance counter, in units of 100 microseconds: short
// precise waits, and how many bytes have surely left the port.
#pragma once

#include <cstdint>

namespace vyn {

// The speed the timing assumes: 115200 when the port runs at exactly that,
// 9600 for every other value.
uint32_t TimingBaudrate();

// Waits until at least `units` x 100 us have passed, sleeping 1 ms between
// checks.
void PreciseWait(uint64_t units);

// A conservative count of the bytes certainly transmitted since the
// performance-counter reading `start`; never below 0.
uint32_t SerBytesSentSince(int64_t start);

// The PreciseWait units SerClearRTS waits for `count` bytes to leave the port.
uint64_t ClearRtsWaitUnits(uint32_t count);

}  // namespace vyn

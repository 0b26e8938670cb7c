#include "serial/serial_timing.h"

#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn {

namespace {

constexpr int64_t kUnitsPerSecond = 10000;  // 100-microsecond units
// Bit-times of one byte at 8 bits, in 100 us units per bit/s: 8 x 10000.
constexpr uint64_t kEightBitByteUnits = 80000;

int64_t ElapsedUnitsSince(int64_t start) {
  const int64_t frequency = os::PerformanceFrequency();
  const int64_t now = os::PerformanceCounter();
  return frequency > 0 ? (now - start) * kUnitsPerSecond / frequency : 0;
}

}  // namespace

uint32_t TimingBaudrate() { return g_state.BaudRate == kBaud115200 ? kBaud115200 : kBaud9600; }

// Products are taken in 64 bits: the same results as 32 bits for the counts
// and times the protocol uses, and sound ones beyond.
uint64_t ClearRtsWaitUnits(uint32_t count) {
  const uint64_t q = count * kEightBitByteUnits / TimingBaudrate();
  const uint64_t r = q + 1;
  const uint64_t w = r + r / 4;  // 10 bits per byte, with a margin
  return w + 1;
}

void PreciseWait(uint64_t units) {
  const int64_t start = os::PerformanceCounter();
  while (ElapsedUnitsSince(start) < static_cast<int64_t>(units)) os::Sleep(1);
}

uint32_t SerBytesSentSince(int64_t start) {
  const int64_t elapsed = ElapsedUnitsSince(start);
  if (elapsed <= 0) return 0;
  const uint64_t x = TimingBaudrate() * static_cast<uint64_t>(elapsed) / kEightBitByteUnits;
  if (x == 0) return 0;
  const uint64_t sent = x - x / 4 - 1;
  return sent > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sent);
}

}  // namespace vyn

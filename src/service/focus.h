// Focus positioning: the focus worker tells the engine where the last decoded
// barcode lay, then lets it move its focus for a given time. LSCHwFocusStart
// hands the value over and returns at once; LSCHwReadFocusSstatus reads 1
// until the worker has finished.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr uint8_t kFocusPositionSubCommand = 0xF4;
inline constexpr uint32_t kFocusPositionPacketBytes = 15;
inline constexpr uint32_t kFocusMovePacketBytes = 8;
// FocusMovePacket's time byte counts units of this many of the caller's value.
inline constexpr uint32_t kFocusValuePerTimeUnit = 100;

// Sends FocusPositionPacket with the 8 tail bytes, then, once acknowledged,
// FocusMovePacket with t = value / 100 kept to 8 bits, waiting up to
// t x 100 ms for its reply. Clears FocusStatus whatever the outcome, unless
// it no longer holds `request`, the number the worker took before it read
// the value: a start that came since has its own move to come. True when
// both exchanges succeeded.
bool FocusMove(uint32_t value, const uint8_t* tail, int32_t request);

// The focus worker: creates FocusEvent, then runs one FocusMove under
// ScanLock at every wake-up. Started by StartWorkers.
uint32_t FocusThread(void* unused);

}  // namespace vyn

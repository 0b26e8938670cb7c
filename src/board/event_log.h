// The event log: a ring of 32-byte records in RAM shared with the rest of the
// terminal, at offset 0x4000 of the event log window. Slot 0 is the header
// (its first word names the slot written last); slots 1 to 255 hold records.
// The driver writes records and never reads or clears the ring.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr uint32_t kEventRingOffset = 0x4000;
inline constexpr uint32_t kEventSlots = 256;
inline constexpr uint32_t kEventRecordWords = 8;
inline constexpr uint32_t kEventRecordBytes = kEventRecordWords * 4;
inline constexpr uint32_t kLastEventSlot = kEventSlots - 1;

// The suspend marker "SPSI" at offset 24 of the suspend window.
inline constexpr uint32_t kSuspendMarkerOffset = 24;
inline constexpr char kSuspendMarker[4] = {'S', 'P', 'S', 'I'};

// Writes one record for the driver; the result of the write is ignored, a
// missing log never stops an operation.
void LogEvent(uint32_t code, uint32_t arg1 = 0, uint32_t arg2 = 0, uint32_t arg3 = 0,
              uint32_t arg4 = 0, uint32_t arg5 = 0, uint32_t arg6 = 0, uint32_t arg7 = 0);

}  // namespace vyn

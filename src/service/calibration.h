// Laser calibration, driven step by step by the caller: On puts the engine
// into calibration mode and pulls the trigger, each GetCalibResult call picks
// up at most one result packet (twelve 16-bit values, high byte first) and
// releases the trigger once one arrived, Off releases the trigger and ends the
// mode. The library keeps no state of its own: the engine holds the mode and
// the trigger line tells the rest.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

inline constexpr uint8_t kCalibrationSubCommand = 0xF1;
// Special command 0xF1 with v = 1 to enter and 0 to leave calibration mode,
// in the last byte; without its checksum.
inline constexpr uint8_t CalibrationModePacket[] = {
    0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, kCalibrationSubCommand, 0x00};
inline constexpr uint32_t kCalibrationModeOffset = 7;

// How long a result read waits for the length byte.
inline constexpr uint32_t kCalibResultTimeoutMs = 10;
// The result packet: a header of four bytes after the length, then the
// twelve values from byte 5.
inline constexpr uint32_t kCalibValuesOffset = 5;
inline constexpr uint32_t kCalibValueCount = sizeof(CalibResult::Word) / sizeof(uint32_t);
// The fewest bytes in all (checksum included) of a reply that is a result.
inline constexpr uint32_t kCalibLeastReplyBytes = 8;

// Sends the mode packet until acknowledged (at most five attempts); once it
// is, prompts the operator on an operator platform. True when acknowledged.
bool SendCalibrationMode(bool on);

// Waits about 10 ms for one result packet and unpacks it into `result`.
// False, with `result` untouched, unless a whole packet (its length byte
// plus two checksum bytes) of 8 bytes or more with a matching checksum came:
// a packet read from its middle must not pass for a result, and what is left
// of it is purged. Its opcode and header are not examined. The values are
// taken from its data bytes (5 to length - 1); a word or half word beyond
// them is 0, never a checksum byte.
bool ReadCalibResult(CalibResult* result);

}  // namespace vyn

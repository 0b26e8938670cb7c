// The bytes of a firmware download: the escape commands that move the engine
// in and out of its download mode, and the single-byte signals of the block
// transfer. None of them is a module packet; they go out as they stand.
#pragma once

#include <cstdint>

namespace vyn {

// ESC "X" "L" "T" "!" CR, at 9600 under RTS/CTS: the engine prepares.
inline constexpr uint8_t kFirstPrepareCommand[] = {0x1B, 0x58, 0x4C, 0x54, 0x21, 0x0D};
// ESC "X" "L" "T" 0x0F CR, at 9600.
inline constexpr uint8_t kSecondPrepareCommand[] = {0x1B, 0x58, 0x4C, 0x54, 0x0F, 0x0D};
// ESC "X" "O" CR, at 115200: the engine answers NAK when ready to receive.
inline constexpr uint8_t kTransferCommand[] = {0x1B, 0x58, 0x4F, 0x0D};
// ESC "U" "*" CR, at 9600 after the transfer: back to normal mode.
inline constexpr uint8_t kSModeCommand[] = {0x1B, 0x55, 0x2A, 0x0D};

inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kBlockFill = 0x1A;

// A block: SOH, number, its complement, 128 data bytes, checksum.
inline constexpr uint32_t kBlockDataBytes = 128;
inline constexpr uint32_t kBlockHeaderBytes = 3;
inline constexpr uint32_t kBlockBytes = kBlockHeaderBytes + kBlockDataBytes + 1;
static_assert(kBlockBytes == 132);

}  // namespace vyn

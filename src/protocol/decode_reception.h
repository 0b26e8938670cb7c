// Receiving one decode-data packet, which the engine sends on its own after
// a decode: length L, opcode 0xF3, source, status, the engine's code type,
// L - 13 bytes of barcode data, an 8-byte tail, the checksum.
#pragma once

#include <cstdint>

namespace vyn {

// How long the first byte of a decode packet may take.
inline constexpr uint32_t kDecodeFirstByteTimeoutMs = 32;
// The most data bytes a packet can carry (L = 255).
inline constexpr uint32_t kMaxDecodeDataBytes = 242;

enum class DecodeReception : int {
  kReceived = 0,          // received, acknowledged and split
  kNothing = 1,           // nothing usable arrived
  kInvalidInterrupt = 2,  // the engine sent its invalid-interrupt packet
};

// On kReceived fills the data (at most kMaxDecodeDataBytes), its length, the
// code type and the 8-byte tail; otherwise leaves all four untouched.
DecodeReception GetDecodeResult(uint8_t* data, uint16_t* data_length, uint8_t* code_type,
                                uint8_t* tail);

}  // namespace vyn

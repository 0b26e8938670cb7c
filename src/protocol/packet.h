// Engine packets: a length byte (counting itself, opcode, source, status and
// data), the opcode, the source (4 = host, 0 = engine or special command),
// the status, the data, and a two-byte checksum, high byte first.
#pragma once

#include <cstdint>

namespace vyn {

// Every buffer of the protocol layer has this size.
inline constexpr uint32_t kProtocolBufferBytes = 1024;
inline constexpr uint32_t kChecksumBytes = 2;

inline constexpr uint8_t kOpcodeParameterSend = 0xC6;
inline constexpr uint8_t kOpcodeAck = 0xD0;
inline constexpr uint8_t kOpcodeRevisionRequest = 0xA3;
inline constexpr uint8_t kOpcodeDecodeData = 0xF3;

// Byte 5 of a special command; its sub-command follows in byte 6.
inline constexpr uint8_t kSpecialCommandMark = 0x4F;
inline constexpr uint32_t kSpecialMarkOffset = 5;
inline constexpr uint32_t kSubCommandOffset = 6;

// The engine's acknowledgement of a command.
inline constexpr uint8_t MdlAck[] = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};
// The host's acknowledgement of decode data.
inline constexpr uint8_t HostAck[] = {0x04, 0xD0, 0x04, 0x00, 0xFF, 0x28};
// Asks for the engine's revision text (checksum appended on sending).
inline constexpr uint8_t RevisionRequest[] = {0x04, 0xA3, 0x04, 0x00};
// Sets engine parameter 0x9C to 0x11: the engine moves to 115200 bit/s after
// acknowledging it.
inline constexpr uint8_t BaudrateCommand[] = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11};
// The first seven bytes of the focus-move special command; its byte 7 is a
// time in 100 ms units that also bounds the wait for the reply.
inline constexpr uint8_t FocusMovePrefix[] = {0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3};
inline constexpr uint32_t kFocusMoveTimeOffset = 7;
inline constexpr uint32_t kFocusMoveTimeUnitMs = 100;
// A decode-data packet of code type 0xE1 without data: an invalid interrupt.
inline constexpr uint8_t InvalidIntrPacket[] = {0x05, 0xF3, 0x00, 0x00, 0xE1, 0xFE, 0x27};

// The two's complement of the sum of the bytes, modulo 65536; stored high
// byte first. A count of 0 or less gives 0.
uint16_t MdlChecksum(const uint8_t* bytes, int32_t count, uint8_t* high, uint8_t* low);

// Whether the last two of `count` received bytes are the checksum of the
// others. Fewer than two bytes hold no checksum and never match.
bool MdlChecksumMatches(const uint8_t* bytes, uint32_t count);

}  // namespace vyn

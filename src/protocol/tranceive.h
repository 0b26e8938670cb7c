// The one transaction nearly every command goes through: send a packet under
// the RTS/CTS handshake and, when asked, receive and verify one reply.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr int kCommandAttempts = 5;

// Sends the packet (`length` is its length byte; the checksum is appended).
// With a null `reply` the packet is only sent and the result is true.
// Otherwise one reply is received, its checksum verified, and its first
// length-byte bytes copied to `reply` (at least 255 bytes), the length byte
// stored in `reply_length`. Send-side failures do not end the transaction:
// the reply decides.
bool TranceiveData(const uint8_t* packet, uint8_t length, uint8_t* reply, uint32_t* reply_length);

// Whether a reply is the engine's acknowledgement 04 D0 00 00.
bool IsMdlAck(const uint8_t* reply, uint32_t reply_length);

// Sends the packet until the engine acknowledges it, at most five attempts,
// after each failure waiting for a reply still on its way (one that began to
// arrive but was not taken whole), then purging the receive buffer.
bool TranceiveCommand(const uint8_t* packet, uint8_t length);

// Whether a special command with this sub-command may go to the engine in
// hand: 0x71 is held back from engines that do not take it.
bool IsMdlCommandAllowed(uint8_t sub_command);

}  // namespace vyn

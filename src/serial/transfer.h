// Moving bytes over the engine's open serial port. The receive operations
// know the engine's framing only as far as the first byte: a packet starts
// with a length byte L, and L + 1 further bytes follow (the rest of the packet
// and its checksum). True is success.
#pragma once

#include <cstdint>

namespace vyn {

// Attempts each at the length byte and at the rest of a packet.
inline constexpr int kReceiveAttempts = 5;
// Single-byte read time-out of the firmware-download reads.
inline constexpr uint32_t kDownloadReadTimeoutMs = 5000;

// Writes the bytes; a write that timed out part-way still succeeds.
bool SerSend(const uint8_t* bytes, uint32_t count);
// The longest packet: a length byte of 255 and 256 bytes after it.
inline constexpr uint32_t kLongestPacketBytes = 257;

// Reads one packet (at most kLongestPacketBytes) with the port's read time-out; stores
// its byte count only on success. A partial packet is refused.
bool SerReceive(uint8_t* buffer, uint32_t* length);
// SerReceive, also telling whether a failure heard nothing: every attempt at
// the length byte waited out its time-out without a byte, so no reply is on
// its way. False after a success and after any other failure.
bool SerReceive(uint8_t* buffer, uint32_t* length, bool* quiet);
// Reads one packet with the single-byte time-out `t_ms`, then restores the
// previous time-out. The caller passes a zeroed buffer and a length of 0;
// when nothing arrives both stay so and the result is still true. A short
// packet succeeds with its short length.
bool SerReceiveWithTimeout(uint8_t* buffer, uint32_t* length, uint32_t t_ms);
// After a failed exchange for which something arrived: takes up to
// `outstanding` packets that are still on their way and drops them, stopping
// early once the line stays quiet for one read time-out. With a purge after
// it, a late reply is never taken for the answer to the next packet. After a
// receive that heard nothing there is nothing to wait for: the purge alone.
void SerDrainReplies(uint32_t outstanding);
// Reads up to `count` bytes with a 5000 ms single-byte time-out; succeeds
// also when fewer or none arrived. The caller clears the buffer first.
bool SerReceiveDnld(uint8_t* buffer, uint32_t count);

}  // namespace vyn

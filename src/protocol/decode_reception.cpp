#include "protocol/decode_reception.h"

#include <cstring>

#include "board/event_codes.h"
#include "board/event_log.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"

namespace vyn {

namespace {

constexpr uint32_t kCodeTypeOffset = 4;
constexpr uint32_t kDataOffset = 5;
// Length field of a packet without data: header, code type and tail.
constexpr uint32_t kEmptyDecodeLength = 13;
// Fewer bytes than this cannot be a decode packet.
constexpr uint32_t kShortestDecodePacket = 8;

// The tail is the kDecodeTailBytes before the checksum. A packet of eight or
// nine bytes has fewer than that: only the bytes that exist are copied, in
// their place at the end of the tail, and the missing ones are zero.
void CopyTail(const uint8_t* packet, uint32_t received, uint8_t* tail) {
  const uint32_t before_checksum = received - kChecksumBytes;
  const uint32_t available =
      before_checksum < kDecodeTailBytes ? before_checksum : kDecodeTailBytes;
  const uint32_t missing = kDecodeTailBytes - available;
  std::memset(tail, 0, missing);
  std::memcpy(tail + missing, packet + before_checksum - available, available);
}

void Acknowledge() {
  if (!SerSetRTS()) LogEvent(kEventDecodeReception, 0, kDecodeSetRtsFailed);
  if (!SerSend(HostAck, sizeof HostAck)) LogEvent(kEventDecodeReception, 0, kDecodeSendAckFailed);
  if (!SerClearRTS(sizeof HostAck)) LogEvent(kEventDecodeReception, 0, kDecodeClearRtsFailed);
}

}  // namespace

DecodeReception GetDecodeResult(uint8_t* data, uint16_t* data_length, uint8_t* code_type,
                                uint8_t* tail) {
  uint8_t packet[kProtocolBufferBytes] = {};
  uint32_t received = 0;
  // What arrived decides, not whether the receive reported success.
  SerReceiveWithTimeout(packet, &received, kDecodeFirstByteTimeoutMs);

  if (std::memcmp(packet, InvalidIntrPacket, sizeof InvalidIntrPacket) == 0) {
    LogEvent(kEventDecodeReception, 0, kDecodeInvalidInterrupt);
    DebugMessage("Excep@K,1,[VYN] detect invalid intr\r\n");
    return DecodeReception::kInvalidInterrupt;
  }
  if (received < kShortestDecodePacket) return DecodeReception::kNothing;
  if (!MdlChecksumMatches(packet, received)) {
    LogEvent(kEventDecodeReception, 0, kDecodeChecksumMismatch);
    DebugMessage("Excep@K,1,[VYN] receiving result invalid sum\r\n");
    return DecodeReception::kNothing;
  }

  Acknowledge();
  *code_type = packet[kCodeTypeOffset];
  const uint32_t length_field = packet[0];
  const auto length = static_cast<uint16_t>(
      length_field >= kEmptyDecodeLength ? length_field - kEmptyDecodeLength : 0);
  std::memcpy(data, packet + kDataOffset, length);
  *data_length = length;
  CopyTail(packet, received, tail);
  LogEvent(kEventDecodeReception, 0, kDecodeReceived, *code_type, length);
  return DecodeReception::kReceived;
}

}  // namespace vyn

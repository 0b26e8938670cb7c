#include "protocol/tranceive.h"

#include <cstring>

#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"

namespace vyn {

namespace {

constexpr uint8_t kAckHeader[] = {0x04, 0xD0, 0x00, 0x00};

// Engines of this revision line take sub-command 0x71 only from letter 'j' on.
constexpr uint8_t kRestrictedSubCommand = 0x71;
constexpr char kRestrictedRevision[] = "Ver. TM06J03";
constexpr uint32_t kRestrictedRevisionLength = sizeof kRestrictedRevision - 1;
constexpr uint8_t kFirstAllowedLetter = 'j';

bool IsFocusMove(const uint8_t* packet, uint32_t length) {
  return length >= sizeof FocusMovePrefix &&
         std::memcmp(packet, FocusMovePrefix, sizeof FocusMovePrefix) == 0;
}

// TranceiveData, also telling after a failure whether the reply may still be
// on its way: not when it was taken whole, nor when the line stayed quiet
// through every attempt of the receive.
bool Exchange(const uint8_t* packet, uint8_t length, uint8_t* reply, uint32_t* reply_length,
              bool* reply_coming) {
  *reply_coming = false;
  uint8_t send[kProtocolBufferBytes];
  std::memcpy(send, packet, length);
  MdlChecksum(send, static_cast<int32_t>(length), &send[length], &send[length + 1]);
  const uint32_t count = length + kChecksumBytes;

  SerSetRTS();
  SerSend(send, count);
  SerClearRTS(count);
  if (reply == nullptr) return true;

  uint8_t received[kProtocolBufferBytes] = {};
  uint32_t n = 0;
  bool quiet = false;
  const bool ok =
      IsFocusMove(send, length)
          ? SerReceiveWithTimeout(received, &n, send[kFocusMoveTimeOffset] * kFocusMoveTimeUnitMs)
          : SerReceive(received, &n, &quiet);
  if (!ok) {
    *reply_coming = !quiet;
    return false;
  }
  if (n == 0) {  // only the timed receive ends empty: nothing came in time
    *reply_length = 0;
    return true;
  }
  if (!MdlChecksumMatches(received, n)) {
    DebugMessage("Excep@K,1,[VYN] receiving trans response invalid sum\r\n");
    return false;
  }
  *reply_length = received[0];
  std::memcpy(reply, received, received[0]);
  return true;
}

}  // namespace

bool TranceiveData(const uint8_t* packet, uint8_t length, uint8_t* reply, uint32_t* reply_length) {
  bool reply_coming = false;
  return Exchange(packet, length, reply, reply_length, &reply_coming);
}

bool IsMdlAck(const uint8_t* reply, uint32_t reply_length) {
  return reply_length == sizeof kAckHeader &&
         std::memcmp(reply, kAckHeader, sizeof kAckHeader) == 0;
}

bool TranceiveCommand(const uint8_t* packet, uint8_t length) {
  for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
    uint8_t reply[kProtocolBufferBytes];
    uint32_t reply_length = 0;
    bool reply_coming = false;
    if (Exchange(packet, length, reply, &reply_length, &reply_coming)) {
      if (IsMdlAck(reply, reply_length)) return true;
      DebugMessage("Excep@K,1,[VYN] receiving command unexpected ack\r\n");
    }
    SerDrainReplies(reply_coming ? 1 : 0);
    SerPurgeRx();
  }
  return false;
}

bool IsMdlCommandAllowed(uint8_t sub_command) {
  if (sub_command != kRestrictedSubCommand) return true;
  // Without a revision text the engine may be a restricted one, so the sub-command is held back.
  if (g_state.ModuleRevisionLength == 0) return false;
  if (std::memcmp(g_state.ModuleRevision, kRestrictedRevision, kRestrictedRevisionLength) != 0) {
    return true;
  }
  // The letter follows the 12-character prefix: 'i' or a 0 there is refused, 'j' passes.
  return g_state.ModuleRevision[kRestrictedRevisionLength] >= kFirstAllowedLetter;
}

}  // namespace vyn

// The raw pass-through: the caller's bytes go to the engine unframed, and
// one length-prefixed reply packet comes back.
#include <cstring>

#include "VynHw.h"
#include "interface/export_bodies.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"

namespace {

// The bytes go out from the caller's buffer as they are, so any length of 0
// or more can be sent; the port log splits a long line.
bool ValidRequest(const uint8_t* command, int32_t length, const uint8_t* reply,
                  const int32_t* reply_length) {
  return command != nullptr && reply != nullptr && reply_length != nullptr && length >= 0;
}

}  // namespace

// A request without its buffers or with a negative length is refused before
// anything is sent. The longest packet is one byte more than the caller's
// reply buffer holds; it is received whole, so that no byte of it stays
// behind for the next receive, and refused.
int32_t vyn::exports::LSCHwSendReceiveCommandData(const uint8_t* command, int32_t length,
                                                  uint8_t* reply, int32_t* reply_length) {
  using namespace vyn;
  if (!ValidRequest(command, length, reply, reply_length)) return LscResultCommFailed;
  const auto count = static_cast<uint32_t>(length);
  uint8_t received[kLongestPacketBytes];
  uint32_t received_length = 0;
  if (!SerSetRTS() || !SerSend(command, count) || !SerClearRTS(count) ||
      !SerReceive(received, &received_length) || received_length > LscCommandReplyBufferSize) {
    return LscResultCommFailed;
  }
  std::memcpy(reply, received, received_length);
  *reply_length = static_cast<int32_t>(received_length);
  return LscResultSuccess;
}

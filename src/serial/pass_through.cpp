// The raw pass-through: the caller's bytes go to the engine unframed, and
// one length-prefixed reply packet comes back.
#include "VynHw.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"

extern "C" int32_t LSCHwSendReceiveCommandData(const uint8_t* command, int32_t length,
                                               uint8_t* reply, int32_t* reply_length) {
  using namespace vyn;
  const auto count = static_cast<uint32_t>(length);
  uint32_t received = 0;
  if (!SerSetRTS() || !SerSend(command, count) || !SerClearRTS(count) ||
      !SerReceive(reply, &received)) {
    return LscResultCommFailed;
  }
  *reply_length = static_cast<int32_t>(received);
  return LscResultSuccess;
}

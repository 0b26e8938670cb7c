#include "protocol/negotiation.h"

#include <algorithm>
#include <cstring>

#include "VynHw.h"
#include "board/event_codes.h"
#include "board/event_log.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"
#include "serial/serial_port.h"

namespace vyn {

namespace {

// Length, opcode, source and status precede the revision text.
constexpr uint32_t kReplyHeaderBytes = 4;

// One pass: the speed command at 9600; when the engine does not acknowledge
// it, the revision request at 115200, which an engine already there answers.
bool NegotiationPass() {
  if (!SerSetBaudrate(kBaud9600)) return false;
  SerPurgeRx();
  uint8_t reply[kProtocolBufferBytes];
  uint32_t reply_length = 0;
  if (TranceiveData(BaudrateCommand, sizeof BaudrateCommand, reply, &reply_length)) {
    if (IsMdlAck(reply, reply_length)) return true;
    DebugMessage("Excep@K,1,[VYN] receiving command unexpected ack\r\n");
  }
  if (!SerSetBaudrate(kBaud115200)) return false;
  SerPurgeRx();
  uint8_t revision[kModuleRevisionBytes];
  uint32_t revision_length = 0;
  GetFirmwareVersion(revision, &revision_length);
  if (revision_length == 0) return false;
  DebugMessage("Excep@K,1,[VYN] fw ok\r\n");
  return true;
}

}  // namespace

bool GetFirmwareVersion(uint8_t* destination, uint32_t* length) {
  LogEvent(kEventRevisionBegin);
  uint8_t reply[kProtocolBufferBytes];
  uint32_t reply_length = 0;
  uint32_t text_length = 0;
  if (!TranceiveData(RevisionRequest, sizeof RevisionRequest, reply, &reply_length)) {
    SerPurgeRx();
  } else if (reply_length <= kReplyHeaderBytes) {
    DebugMessage("Excep@K,1,[VYN] get fwver unexpected length\r\n");
    SerPurgeRx();
  } else {
    // A text longer than the revision buffer keeps its first bytes.
    text_length = std::min(reply_length - kReplyHeaderBytes, kModuleRevisionBytes);
    std::memcpy(destination, reply + kReplyHeaderBytes, text_length);
    // Nothing of an earlier, longer revision may stay behind the text: the
    // checks on the revision read bytes past a short one.
    std::memset(destination + text_length, 0, kModuleRevisionBytes - text_length);
  }
  // Without a reply the text read before stays: the templates and the
  // special command 0x18 follow it whatever the length says.
  *length = text_length;
  LogEvent(kEventRevisionEnd);
  return true;
}

bool NegotiateBaudrate() {
  LogEvent(kEventNegotiateBegin);
  for (int pass = 0; pass < kNegotiationPasses; ++pass) {
    if (NegotiationPass()) {
      LogEvent(kEventNegotiateEnd, 0, kNegotiateSucceeded);
      return true;
    }
  }
  LogEvent(kEventNegotiateEnd, 0, kNegotiateFailed);
  return false;
}

bool ChangeToWorkingSpeed() {
  if (NegotiateBaudrate() && SerSetBaudrate(kBaud115200)) return true;
  DebugMessage("Excep@K,1,[VYN] changing baudrate failed\r\n");
  return false;
}

}  // namespace vyn

using vyn::g_state;

int32_t vyn::exports::LSCHwFWGetFirmwareVersion(char* buffer) {
  if (g_state.ModuleWorks == 0) {
    vyn::DebugMessage("Excep@K,1,[VYN] Fw does not work. skip get fw version\r\n");
    return LscResultCommFailed;
  }
  uint8_t revision[vyn::kModuleRevisionBytes];
  uint32_t length = 0;
  vyn::GetFirmwareVersion(revision, &length);
  std::memcpy(buffer, revision, length);
  buffer[length] = '\0';
  // No text means no answer: an empty revision is not a success.
  return length != 0 ? LscResultSuccess : LscResultCommFailed;
}

#include "protocol/upload.h"

#include <cstring>

#include "board/event_codes.h"
#include "board/event_log.h"
#include "config/command_table.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "platform/os.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"
#include "serial/serial_port.h"
#include "serial/serial_timing.h"
#include "serial/transfer.h"

namespace vyn {

namespace {

// A command that went out without its acknowledgement may or may not have
// been taken: it counts as changed until it is acknowledged, even when the
// caller goes back to the values sent before.
void ForgetLastSent(MdlCommandEntry& entry) { std::memset(entry.LastSent, 0, kCommandBytes); }

void CommandFailed(uint32_t index) {
  LogEvent(kEventUploadStep, 0, kUploadCommandFailed, index);
  DebugMessage("Excep@K,1,[VYN] sending sp tranceive failed and return\r\n");
}

// The changed special commands the engine in hand takes, each acknowledged
// before the next. Returns false at the first one that is not; counts those
// sent.
bool SendSpecialCommands(uint32_t* sent) {
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    if (entry.Command[0] == 0) break;
    if (!EntryChanged(entry) || !IsSpecialCommand(entry) ||
        !IsMdlCommandAllowed(entry.Command[kSubCommandOffset])) {
      continue;  // a held-back command keeps its old copy and stays changed
    }
    ForgetLastSent(entry);
    if (!TranceiveCommand(entry.Command, entry.Command[0])) {
      CommandFailed(i);
      return false;
    }
    std::memcpy(entry.LastSent, entry.Command, kCommandBytes);
    ++*sent;
  }
  return true;
}

// The registry's raw commands go out at every upload, in slot order up to the
// first empty slot.
bool SendRegistryCommands(bool* any_sent) {
  for (uint32_t k = 0; k < kRegistryCommandSlots; ++k) {
    const uint8_t* slot = g_state.RegistryCommands[k];
    if (slot[0] == 0) break;
    if (!TranceiveCommand(slot, slot[0])) {
      CommandFailed(k);
      return false;
    }
    *any_sent = true;
  }
  return true;
}

bool InBatch(const MdlCommandEntry& entry, bool resend_all) {
  return !IsSpecialCommand(entry) && (resend_all || EntryChanged(entry));
}

// Reads one acknowledgement per packet of the batch, in table order. On a
// failure, `coming` is the number of replies that may still be on their way:
// those of the packets after the refused one, and of the failed one too when
// part of it arrived; none once the line stayed quiet through a whole receive,
// since the engine answers in order.
bool ReadBatchAcknowledgements(const bool (&sent)[kCommandTableEntries], uint32_t packets,
                               uint32_t* coming) {
  uint32_t replies = 0;
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    if (!sent[i]) continue;
    uint8_t reply[kProtocolBufferBytes] = {};
    uint32_t received = 0;
    bool quiet = false;
    if (!SerReceive(reply, &received, &quiet)) {
      LogEvent(kEventUploadStep, 0, kUploadReceiveFailed, i);
      DebugMessage("Excep@K,1,[VYN] receiving normal receive failed\r\n");
      *coming = quiet ? 0 : packets - replies;
      return false;
    }
    ++replies;
    if (received != sizeof MdlAck || std::memcmp(reply, MdlAck, sizeof MdlAck) != 0) {
      LogEvent(kEventUploadStep, 0, kUploadUnexpectedAck, i, received);
      // The first six bytes of the rejected reply, one per argument word.
      LogEvent(kEventUploadStep, 0, reply[0], reply[1], reply[2], reply[3], reply[4], reply[5]);
      DebugMessage("Excep@K,1,[VYN] receiving normal unexpected ack\r\n");
      *coming = packets - replies;
      return false;
    }
    MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    std::memcpy(entry.LastSent, entry.Command, kCommandBytes);
  }
  return true;
}

}  // namespace

bool SendNormalCommands(bool resend_all) {
  if (!SerSetRTS()) {
    LogEvent(kEventUploadStep, 0, kUploadSetRtsFailed);
    DebugMessage("Excep@K,1,[VYN] sending normal set rts failed\r\n");
    return false;
  }

  bool sent[kCommandTableEntries] = {};
  uint32_t packets = 0;
  uint32_t total_bytes = 0;
  int64_t batch_start = 0;
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    const uint8_t length = entry.Command[0];
    if (length == 0) break;
    if (!InBatch(entry, resend_all)) continue;
    ForgetLastSent(entry);
    uint8_t packet[kCommandBytes + kChecksumBytes];
    std::memcpy(packet, entry.Command, kCommandBytes);
    MdlChecksum(packet, length, &packet[length], &packet[length + 1]);
    if (!SerSend(packet, length + kChecksumBytes)) {
      LogEvent(kEventUploadStep, 0, kUploadSendFailed, i);
      DebugMessage("Excep@K,1,[VYN] sending normal failed\r\n");
      SerDrainReplies(packets);
      return false;
    }
    if (total_bytes == 0) batch_start = os::PerformanceCounter();
    sent[i] = true;
    ++packets;
    total_bytes += length + kChecksumBytes;
  }

  // RTS stays up only for the bytes that may still be on their way.
  uint32_t outstanding = 0;
  if (total_bytes != 0) {
    const uint32_t gone = SerBytesSentSince(batch_start);
    outstanding = gone < total_bytes ? total_bytes - gone : 0;
  }
  if (!SerClearRTS(outstanding)) {
    LogEvent(kEventUploadStep, 0, kUploadClearRtsFailed);
    DebugMessage("Excep@K,1,[VYN] sending normal clear rts failed\r\n");
    return false;
  }
  uint32_t coming = 0;
  if (ReadBatchAcknowledgements(sent, packets, &coming)) return true;
  // The replies to the rest of the batch are still coming: taken for those of
  // the next batch, they would acknowledge packets the engine refused.
  SerDrainReplies(coming);
  return false;
}

bool SendCommandToMdl() {
  LogEvent(kEventUploadBegin);
  uint32_t special_sent = 0;
  if (!SendSpecialCommands(&special_sent)) return false;
  bool registry_sent = false;
  if (!SendRegistryCommands(&registry_sent)) return false;

  uint32_t failed_batches = 0;
  bool uploaded = SendNormalCommands(registry_sent);
  while (!uploaded && ++failed_batches < kBatchAttempts) {
    SerPurgeRx();
    DebugMessage("Excep@K,1,[VYN] sending normal retry\r\n");
    uploaded = SendNormalCommands(registry_sent);
  }
  LogEvent(kEventUploadStep, 0, kUploadFinished, special_sent, failed_batches);
  return uploaded;
}

}  // namespace vyn

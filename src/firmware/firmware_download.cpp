#include "firmware/firmware_download.h"

#include <algorithm>

#include "VynHw.h"
#include "board/event_codes.h"
#include "board/event_log.h"
#include "board/power_lines.h"
#include "firmware/block_transfer.h"
#include "firmware/download_commands.h"
#include "firmware/download_progress.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "platform/os.h"
#include "serial/serial_port.h"
#include "serial/serial_timing.h"
#include "serial/transfer.h"

namespace vyn {

namespace {

// The fixed waits of the sequence: 4.5 s in all.
constexpr uint32_t kBeforePowerOnMs = 500;
constexpr uint32_t kAfterPrepareMs = 1000;
constexpr uint32_t kPortReopenMs = 1000;

constexpr uint8_t kFirstBlockNumber = 1;

// Writes the step's event; the download goes on unless the caller stops.
void LogStep(DownloadSub step) { LogEvent(kEventDownloadStep, 0, step); }

void LogUnless(bool ok, DownloadSub step) {
  if (!ok) LogStep(step);
}

template <uint32_t N>
bool SendCommand(const uint8_t (&command)[N]) {
  return SerSend(command, N);
}

// The two preparation commands at 9600, each answered by one byte that is
// not examined, then the port closed and opened again.
void PrepareDownloadMode(uint8_t* reply) {
  LogUnless(SerSetBaudrate(kBaud9600), kDownloadSpeed9600Failed);

  SerPurgeRx();
  SerSetRTS();
  LogUnless(SendCommand(kFirstPrepareCommand), kDownloadFirstPrepareNotWritten);
  SerClearRTS(sizeof kFirstPrepareCommand);
  LogUnless(SerReceiveDnld(reply, 1), kDownloadFirstPrepareNoReply);

  os::Sleep(kAfterPrepareMs);
  SerPurgeRx();
  LogUnless(SendCommand(kSecondPrepareCommand), kDownloadSecondPrepareNotWritten);
  LogUnless(SerReceiveDnld(reply, 1), kDownloadSecondPrepareNoReply);

  os::Sleep(kAfterPrepareMs);
  SerClose();
  os::Sleep(kPortReopenMs);
  SerOpen();
}

// The transfer command at 115200; true when its answer begins with NAK. The
// reply buffer is the one the preparation read into: its first byte is
// cleared first, so that a NAK left by a preparation answer is never taken
// for the answer to this command.
bool StartTransfer(uint8_t* reply) {
  LogUnless(SerSetBaudrate(kBaud115200), kDownloadSpeed115200Failed);
  SerPurgeRx();
  LogUnless(SendCommand(kTransferCommand), kDownloadTransferNotWritten);
  reply[0] = 0;
  LogUnless(SerReceiveDnld(reply, kDownloadReplyBytes), kDownloadTransferAnswerFailed);
  return reply[0] == kNak;
}

// Every block once, in order; one that is not acknowledged is not repeated.
// Block numbers run 1, 2, ..., 255, 0, 1, ... True when every block was
// acknowledged.
bool SendImage(const uint8_t* image, uint32_t size) {
  SerPurgeRx();
  bool all_acknowledged = true;
  uint8_t number = kFirstBlockNumber;
  for (uint32_t offset = 0; offset < size; ++number) {
    PostDownloadProgress(offset);
    const uint32_t length = std::min(size - offset, kBlockDataBytes);
    const bool acknowledged = TranceiveBlockDnld(image + offset, length, number);
    LogUnless(acknowledged, kDownloadBlockNotAcknowledged);
    all_acknowledged = all_acknowledged && acknowledged;
    offset += length;
  }
  return all_acknowledged;
}

// EOT until the engine acknowledges it, at most ten times. True when it did.
bool EndTransmission(uint8_t* reply) {
  for (int attempt = 0; attempt < kEotTries; ++attempt) {
    os::Sleep(kEotIntervalMs);
    LogUnless(SerSend(&kEot, 1), kDownloadEotNotWritten);
    reply[0] = 0;
    LogUnless(SerReceiveDnld(reply, 1), kDownloadEotAnswerFailed);
    if (reply[0] == kAck) return true;
  }
  LogStep(kDownloadEotNeverAcknowledged);
  return false;
}

// The s-mode command at 9600 on a reopened port, then the engine off. The
// command is given the time to leave the port first: closing the port, with
// the serial pads and the supply right after it, would drop its bytes still
// queued on the line, and the engine would never see it.
void ReturnToNormalMode() {
  SerClose();
  os::Sleep(kPortReopenMs);
  SerOpen();
  LogUnless(SerSetBaudrate(kBaud9600), kDownloadSpeed9600AfterFailed);
  SerPurgeRx();
  LogUnless(SendCommand(kSModeCommand), kDownloadSModeNotWritten);
  PreciseWait(ClearRtsWaitUnits(sizeof kSModeCommand));
  SerClose();
  MdlPowerOff();
}

}  // namespace

DownloadOutcome DownloadFirmware(const uint8_t* image, uint32_t size) {
  // Zeroed once: both preparation answers and the transfer answer are read
  // into it one after the other.
  uint8_t reply[kDownloadReplyBytes] = {};

  LogEvent(kEventDownloadBegin);
  RegisterDownloadMessage();
  os::Sleep(kBeforePowerOnMs);
  MdlPowerOn();
  if (!SerOpen()) {
    LogStep(kDownloadOpenFailed);
    return DownloadOutcome::kNotStarted;
  }
  PrepareDownloadMode(reply);
  if (!StartTransfer(reply)) {
    LogStep(kDownloadNoNak);
    return DownloadOutcome::kNotStarted;
  }
  const bool blocks_acknowledged = SendImage(image, size);
  const bool end_acknowledged = EndTransmission(reply);
  PostDownloadProgress(size);
  ReturnToNormalMode();
  LogStep(kDownloadCompleted);
  return blocks_acknowledged && end_acknowledged ? DownloadOutcome::kAcknowledged
                                                 : DownloadOutcome::kUnacknowledged;
}

}  // namespace vyn

using vyn::g_state;

int32_t vyn::exports::LSCHwFWDownloadFirmware(const uint8_t* image, uint32_t size) {
  LSCHwPowerDown();
  const vyn::DownloadOutcome outcome = vyn::DownloadFirmware(image, size);
  // The next bring-up reads the revision as a first reading.
  g_state.ModuleRevisionLength = 0;
  // The engine runs whatever it took, so it is brought up after any transfer
  // that ran to its end; only a wholly acknowledged one is a success.
  g_state.ModuleWorks = outcome != vyn::DownloadOutcome::kNotStarted ? 1 : 0;
  LSCHwPowerUp();
  return outcome == vyn::DownloadOutcome::kAcknowledged ? LscResultSuccess
                                                        : LscResultNoServiceResult;
}

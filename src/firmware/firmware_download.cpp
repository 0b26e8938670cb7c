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
// reply buffer is the one the preparation read into; it is not cleared, so
// with nothing arriving here its first byte is still the last preparation
// answer.
bool StartTransfer(uint8_t* reply) {
  LogUnless(SerSetBaudrate(kBaud115200), kDownloadSpeed115200Failed);
  SerPurgeRx();
  LogUnless(SendCommand(kTransferCommand), kDownloadTransferNotWritten);
  LogUnless(SerReceiveDnld(reply, kDownloadReplyBytes), kDownloadTransferAnswerFailed);
  return reply[0] == kNak;
}

// Every block once, in order; one that is not acknowledged is not repeated.
// Block numbers run 1, 2, ..., 255, 0, 1, ...
void SendImage(const uint8_t* image, uint32_t size) {
  SerPurgeRx();
  uint8_t number = kFirstBlockNumber;
  for (uint32_t offset = 0; offset < size; ++number) {
    PostDownloadProgress(offset);
    const uint32_t length = std::min(size - offset, kBlockDataBytes);
    LogUnless(TranceiveBlockDnld(image + offset, length, number), kDownloadBlockNotAcknowledged);
    offset += length;
  }
}

// EOT until the engine acknowledges it, at most ten times.
void EndTransmission(uint8_t* reply) {
  for (int attempt = 0; attempt < kEotTries; ++attempt) {
    os::Sleep(kEotIntervalMs);
    LogUnless(SerSend(&kEot, 1), kDownloadEotNotWritten);
    reply[0] = 0;
    LogUnless(SerReceiveDnld(reply, 1), kDownloadEotAnswerFailed);
    if (reply[0] == kAck) return;
  }
  LogStep(kDownloadEotNeverAcknowledged);
}

// The s-mode command at 9600 on a reopened port, then the engine off. The
// command is given the time to leave the port first: closing the port and
// cutting the supply at once would lose it on the line. The engine starts
// again at 9600, and the port's speed says so too, also when setting 9600
// failed here.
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
  SerResetBaudrate();
}

}  // namespace

bool DownloadFirmware(const uint8_t* image, uint32_t size) {
  // Zeroed once: both preparation answers and the transfer answer are read
  // into it one after the other.
  uint8_t reply[kDownloadReplyBytes] = {};

  LogEvent(kEventDownloadBegin);
  RegisterDownloadMessage();
  os::Sleep(kBeforePowerOnMs);
  MdlPowerOn();
  if (!SerOpen()) {
    LogStep(kDownloadOpenFailed);
    return false;
  }
  PrepareDownloadMode(reply);
  if (!StartTransfer(reply)) {
    LogStep(kDownloadNoNak);
    return false;
  }
  SendImage(image, size);
  EndTransmission(reply);
  PostDownloadProgress(size);
  ReturnToNormalMode();
  LogStep(kDownloadCompleted);
  return true;
}

}  // namespace vyn

using vyn::g_state;

extern "C" int32_t LSCHwFWDownloadFirmware(const uint8_t* image, uint32_t size) {
  LSCHwPowerDown();
  const bool completed = vyn::DownloadFirmware(image, size);
  // The next bring-up reads the revision as a first reading.
  g_state.ModuleRevisionLength = 0;
  g_state.ModuleWorks = completed ? 1 : 0;
  LSCHwPowerUp();
  return completed ? LscResultSuccess : LscResultNoServiceResult;
}

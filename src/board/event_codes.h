// The event codes the driver writes to the event log, with the sub-codes
// (argument 2) that name the step. Codes 4144, 4146, 4151 and everything
// outside 4111..4156 stay free for the caller.
#pragma once

#include <cstdint>

namespace vyn {

enum EventCode : uint32_t {
  kEventInitBegin = 4111,
  kEventInitEnd = 4112,
  kEventEepromSwingBegin = 4133,
  kEventEepromSwingResult = 4134,
  kEventPowerOnBegin = 4139,
  kEventPowerOnEnd = 4140,
  kEventPowerOffBegin = 4141,
  kEventPowerOffEnd = 4142,
  kEventTriggerOn = 4143,
  kEventTriggerOff = 4145,
  kEventNegotiateBegin = 4147,
  kEventNegotiateEnd = 4148,
  kEventUploadBegin = 4149,
  kEventUploadStep = 4150,
  kEventDecodeReception = 4152,
  kEventRevisionBegin = 4153,
  kEventRevisionEnd = 4154,
  kEventDownloadBegin = 4155,
  kEventDownloadStep = 4156,
};

// Sub-codes of kEventNegotiateEnd.
enum NegotiateSub : uint32_t { kNegotiateSucceeded = 0, kNegotiateFailed = 1 };

// Sub-codes of kEventUploadStep.
enum UploadSub : uint32_t {
  kUploadFinished = 0,
  kUploadCommandFailed = 1,
  kUploadSetRtsFailed = 3,
  kUploadSendFailed = 4,
  kUploadClearRtsFailed = 5,
  kUploadReceiveFailed = 6,
  kUploadUnexpectedAck = 7,
};

// Sub-codes of kEventDecodeReception.
enum DecodeSub : uint32_t {
  kDecodeReceived = 0,
  kDecodeInvalidInterrupt = 1,
  kDecodeSetRtsFailed = 3,
  kDecodeSendAckFailed = 4,
  kDecodeClearRtsFailed = 5,
  kDecodeChecksumMismatch = 6,
};

// Sub-codes of kEventEepromSwingResult.
enum EepromSwingSub : uint32_t {
  kEepromSwingRead = 0,
  kEepromReadFailed = 1,
  kEepromEntryMissingOrFailed = 2,
  kEepromSwingNotObtained = 3,
};

// Sub-codes of kEventDownloadStep: 0 when the sequence ended, otherwise the
// number of the step that failed.
enum DownloadSub : uint32_t {
  kDownloadCompleted = 0,
  kDownloadOpenFailed = 1,
  kDownloadSpeed9600Failed = 2,
  kDownloadFirstPrepareNotWritten = 3,
  kDownloadFirstPrepareNoReply = 4,
  kDownloadSecondPrepareNotWritten = 5,
  kDownloadSecondPrepareNoReply = 6,
  kDownloadSpeed115200Failed = 7,
  kDownloadTransferNotWritten = 8,
  kDownloadTransferAnswerFailed = 9,
  kDownloadNoNak = 10,
  kDownloadBlockNotAcknowledged = 11,
  kDownloadEotNotWritten = 12,
  kDownloadEotAnswerFailed = 13,
  kDownloadEotNeverAcknowledged = 14,
  kDownloadSpeed9600AfterFailed = 15,
  kDownloadSModeNotWritten = 16,
};

}  // namespace vyn

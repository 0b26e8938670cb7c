/*
 * Gives event codes and their sub-codes names and phrases from constant tables. Coded ties a
 * sub-code table to the code that owns it, while Plain marks a code that has none. FindEventCode
 * searches the main table, and EventSubCodeMeaning builds on it to search the sub-codes of the
 * code it found. The tables never change and have static storage, so returned pointers stay valid
 * and lookups need no lock.
 */
#include "board/event_names.h"

#include <iterator>

namespace vyn {

namespace {

// Sub-codes have meaning only within their own code, so each set is a table of its own and a
// lookup needs both numbers.
constexpr EventSubCodeName kEepromSwingSubs[] = {
    {kEepromSwingRead, "read succeeded"},
    {kEepromReadFailed, "the EEPROM read failed"},
    {kEepromEntryMissingOrFailed, "the read entry point was missing or the read failed"},
    {kEepromSwingNotObtained, "the swing parameters were not obtained"},
};

constexpr EventSubCodeName kNegotiateSubs[] = {
    {kNegotiateSucceeded, "succeeded"},
    {kNegotiateFailed, "failed"},
};

// After a record with kUploadUnexpectedAck comes another of the same code whose argument 2 is a
// reply byte. Looking that byte up here would give a false meaning or none.
constexpr EventSubCodeName kUploadSubs[] = {
    {kUploadFinished, "upload finished"},
    {kUploadCommandFailed, "a command acknowledged on its own failed"},
    {kUploadSetRtsFailed, "batch: raising RTS failed"},
    {kUploadSendFailed, "batch: sending a command failed"},
    {kUploadClearRtsFailed, "batch: dropping RTS failed"},
    {kUploadReceiveFailed, "batch: receiving an acknowledgement failed"},
    {kUploadUnexpectedAck, "batch: the reply was not the acknowledgement"},
};

constexpr EventSubCodeName kDecodeSubs[] = {
    {kDecodeReceived, "decode packet received and acknowledged"},
    {kDecodeInvalidInterrupt, "the engine's invalid-interrupt packet"},
    {kDecodeSetRtsFailed, "raising RTS before the acknowledgement failed"},
    {kDecodeSendAckFailed, "sending the acknowledgement failed"},
    {kDecodeClearRtsFailed, "dropping RTS after the acknowledgement failed"},
    {kDecodeChecksumMismatch, "the packet's checksum did not match"},
};

// The step numbers exist only in the phrases. A lookup goes by the sub value, so the order of the
// rows does not affect it.
constexpr EventSubCodeName kDownloadSubs[] = {
    {kDownloadCompleted, "download sequence ended"},
    {kDownloadOpenFailed, "step 1: opening the serial port failed"},
    {kDownloadSpeed9600Failed, "step 2: speed 9600 not set"},
    {kDownloadFirstPrepareNotWritten, "step 3: first preparation command not written"},
    {kDownloadFirstPrepareNoReply, "step 4: no reply byte after the first preparation command"},
    {kDownloadSecondPrepareNotWritten, "step 5: second preparation command not written"},
    {kDownloadSecondPrepareNoReply, "step 6: no reply byte after the second preparation command"},
    {kDownloadSpeed115200Failed, "step 7: speed 115200 not set after reopening the port"},
    {kDownloadTransferNotWritten, "step 8: transfer command not written"},
    {kDownloadTransferAnswerFailed, "step 9: reading the answer to the transfer command failed"},
    {kDownloadNoNak, "step 10: the answer did not begin with NAK"},
    {kDownloadBlockNotAcknowledged, "step 11: a block was not acknowledged"},
    {kDownloadEotNotWritten, "step 12: an EOT was not written"},
    {kDownloadEotAnswerFailed, "step 13: reading the answer to an EOT failed"},
    {kDownloadEotNeverAcknowledged, "step 14: ten EOTs without ACK"},
    {kDownloadSpeed9600AfterFailed, "step 15: speed 9600 not set after the transfer"},
    {kDownloadSModeNotWritten, "step 16: s-mode command not written"},
};

// N is deduced from the array, so the stored count follows the table when rows are added or
// removed. The entry keeps just a pointer to the rows, so the table passed in must have static
// storage.
template <size_t N>
constexpr EventCodeName Coded(uint32_t code, const char* name, const char* meaning,
                              const EventSubCodeName (&subs)[N]) {
  return {code, name, meaning, subs, N};
}

// The count of 0 keeps the loop in EventSubCodeMeaning from ever touching the null table.
constexpr EventCodeName Plain(uint32_t code, const char* name, const char* meaning) {
  return {code, name, meaning, nullptr, 0};
}

// A new code needs its row at the place its number demands, and the expected count in the
// assertion below raised with it.
constexpr EventCodeName kCodes[] = {
    Plain(kEventInitBegin, "init-begin", "initialisation begins"),
    Plain(kEventInitEnd, "init-end", "initialisation completed"),
    Plain(kEventEepromSwingBegin, "eeprom-swing-begin",
          "EEPROM swing parameter read begins; argument 1 = tick count"),
    Coded(kEventEepromSwingResult, "eeprom-swing-result", "EEPROM swing parameter read result",
          kEepromSwingSubs),
    Plain(kEventPowerOnBegin, "power-on-begin", "engine power-on sequence begins"),
    Plain(kEventPowerOnEnd, "power-on-end", "engine power-on sequence ends"),
    Plain(kEventPowerOffBegin, "power-off-begin", "engine power-off sequence begins"),
    Plain(kEventPowerOffEnd, "power-off-end", "engine power-off sequence ends"),
    Plain(kEventTriggerOn, "trigger-on", "trigger line pulled"),
    Plain(kEventTriggerOff, "trigger-off", "trigger line released"),
    Plain(kEventNegotiateBegin, "negotiate-begin", "serial speed negotiation begins"),
    Coded(kEventNegotiateEnd, "negotiate-end", "serial speed negotiation ends", kNegotiateSubs),
    Plain(kEventUploadBegin, "upload-begin", "parameter upload begins"),
    Coded(kEventUploadStep, "upload-step", "parameter upload step result", kUploadSubs),
    Coded(kEventDecodeReception, "decode-reception", "decode packet reception result", kDecodeSubs),
    Plain(kEventRevisionBegin, "revision-begin", "revision request begins"),
    Plain(kEventRevisionEnd, "revision-end", "revision request ends"),
    Plain(kEventDownloadBegin, "download-begin", "firmware download begins"),
    Coded(kEventDownloadStep, "download-step", "firmware download step", kDownloadSubs),
};

// Compares each code with the one before it, hence the start at 1. Equal neighbours fail too:
// codes 7, 9, 9 stop at i = 2 because 9 >= 9. A duplicate would be unreachable, since
// FindEventCode returns the first match.
constexpr bool Ascending() {
  for (size_t i = 1; i < std::size(kCodes); ++i) {
    if (kCodes[i - 1].code >= kCodes[i].code) return false;
  }
  return true;
}
static_assert(Ascending(), "the code table is kept in ascending order");
static_assert(std::size(kCodes) == 19, "one entry per code the driver writes");

}  // namespace

const EventCodeName* FindEventCode(uint32_t code) {
  for (const EventCodeName& entry : kCodes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// Null has two causes, an unknown code or a sub-code the code does not list. A caller that must
// tell them apart asks FindEventCode first.
const char* EventSubCodeMeaning(uint32_t code, uint32_t sub) {
  const EventCodeName* entry = FindEventCode(code);
  if (entry == nullptr) return nullptr;
  for (size_t i = 0; i < entry->sub_count; ++i) {
    if (entry->subs[i].sub == sub) return entry->subs[i].meaning;
  }
  return nullptr;
}

// The array has no end marker, so the count is its only bound. It is written without a check, so
// the pointer must not be null.
const EventCodeName* EventCodeNames(size_t* count) {
  *count = std::size(kCodes);
  return kCodes;
}

}  // namespace vyn

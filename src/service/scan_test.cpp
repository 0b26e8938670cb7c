#include "service/scan_test.h"

#include <algorithm>
#include <cstring>

#include "board/power_lines.h"
#include "decode/symbology.h"
#include "interface/export_bodies.h"
#include "platform/os.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"
#include "service/operator_prompt.h"

namespace vyn {

namespace {

static_assert(sizeof ScanTestFormatPacket == ScanTestFormatPacket[0]);
static_assert(sizeof ScanTestSelectPacket == ScanTestSelectPacket[0]);
static_assert(sizeof ScanTestDeselectPacket == ScanTestDeselectPacket[0]);
static_assert(sizeof ScanTestRestorePacket == ScanTestRestorePacket[0]);
static_assert(kScanTestSelectorOffset == sizeof ScanTestSelectPacket - 1);

constexpr const char* kPushTriggerPrompt = "push trigger and push ok.";
constexpr const char* kReleaseTriggerPrompt = "release trigger";

// A read as the engine reports it during the test: length L, opcode, source,
// status, the engine's code type, L - 6 data bytes, one trailing byte, then
// the checksum. Data beginning with N, R reports that nothing was read.
constexpr uint32_t kCodeTypeOffset = 4;
constexpr uint32_t kReadDataOffset = 5;
constexpr uint32_t kReadFramingBytes = 6;  // all but the data, before the checksum
constexpr uint8_t kNoReadMark[] = {'N', 'R'};

bool IsNoRead(const uint8_t* packet) {
  return std::memcmp(packet + kReadDataOffset, kNoReadMark, sizeof kNoReadMark) == 0;
}

void RecordNothingRead(ScanTestResult* result) {
  result->Decoded = 0;
  result->TailByte = 0;
  result->Symbology = 0;
  result->DataLength = 0;
  result->Data[0] = 0;
}

// `packet` is a cleared receive buffer holding one received packet.
void RecordRead(const uint8_t* packet, ScanTestResult* result) {
  const uint32_t symbology = ConvertSymbology(packet[kCodeTypeOffset]);
  if (IsNoRead(packet) || symbology == kSymbologyNone) {
    RecordNothingRead(result);
    return;
  }
  const uint8_t length = packet[0];  // never 0: the receive refuses it
  result->Decoded = 1;
  result->TailByte = packet[length - 1];  // the last byte before the checksum
  result->Symbology = static_cast<uint16_t>(symbology);
  result->DataLength =
      static_cast<uint16_t>(length > kReadFramingBytes ? length - kReadFramingBytes : 0);
  std::memcpy(result->Data, packet + kReadDataOffset,
              std::min<uint32_t>(result->DataLength, kScanTestDataBytes));
}

// Sends a packet without waiting for its reply, lets the engine settle, and
// drops the acknowledgement it sent meanwhile, so that it is not taken for a
// read or for the reply to the next packet.
void SendAndSettle(const uint8_t* packet) {
  TranceiveData(packet, packet[0], nullptr, nullptr);
  os::Sleep(kScanTestSettleMs);
  SerPurgeRx();
}

}  // namespace

bool RunScanTest(uint32_t selector, int32_t count, ScanTestResult* results) {
  SerPurgeRx();
  SendAndSettle(ScanTestFormatPacket);
  uint8_t select[sizeof ScanTestSelectPacket];
  std::memcpy(select, ScanTestSelectPacket, sizeof select);
  select[kScanTestSelectorOffset] = static_cast<uint8_t>(1u << (selector - 1));
  SendAndSettle(select);
  PromptOperator(kPushTriggerPrompt);

  MdlTriggerOn();
  for (int32_t i = 0; i < count; ++i) {
    uint8_t packet[kProtocolBufferBytes] = {};
    uint32_t received = 0;
    if (!SerReceive(packet, &received)) break;
    RecordRead(packet, &results[i]);
  }
  MdlTriggerOff();
  PromptOperator(kReleaseTriggerPrompt);

  os::Sleep(kScanTestSettleMs);
  SerPurgeRx();
  SendAndSettle(ScanTestDeselectPacket);
  uint8_t reply[kProtocolBufferBytes];
  uint32_t reply_length = 0;
  TranceiveData(ScanTestRestorePacket, sizeof ScanTestRestorePacket, reply, &reply_length);
  os::Sleep(kScanTestSettleMs);
  return true;
}

}  // namespace vyn

int32_t vyn::exports::LSCHwScanTest(uint32_t mode, int32_t count, ScanTestResult* results) {
  using namespace vyn;
  const uint32_t selector = mode >> kScanTestSelectorShift & kScanTestSelectorMask;
  if ((mode & kScanTestKindMask) != kScanTestKind || selector == 0 ||
      selector > kLastScanTestSelector) {
    return LscResultInvalidSelector;
  }
  RunScanTest(selector, count, results);
  SerClearRTS(0);
  return LscResultSuccess;
}

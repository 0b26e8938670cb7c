#include "service/calibration.h"

#include <cstring>

#include "board/power_lines.h"
#include "interface/export_bodies.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"
#include "service/operator_prompt.h"

namespace vyn {

namespace {

static_assert(sizeof CalibrationModePacket == CalibrationModePacket[0]);
static_assert(kCalibrationModeOffset == sizeof CalibrationModePacket - 1);
// Every data byte a length byte can name lies inside the reply buffer.
static_assert(kProtocolBufferBytes > UINT8_MAX);

// Whole, checked, and long enough to carry a value byte. The header bytes
// after the length are the engine's own: not looked at.
bool IsCalibResult(const uint8_t* reply, uint32_t received) {
  return received >= kCalibLeastReplyBytes && received == reply[0] + kChecksumBytes &&
         MdlChecksumMatches(reply, received);
}

// Byte `at` of the reply's data, or 0 past its end: a short packet's
// checksum and the bytes that never came are no values.
uint32_t DataByte(const uint8_t* reply, uint32_t at) { return at < reply[0] ? reply[at] : 0; }

constexpr const char* kCalibrationPrompt = "push trigger and ok";

}  // namespace

bool SendCalibrationMode(bool on) {
  uint8_t packet[sizeof CalibrationModePacket];
  std::memcpy(packet, CalibrationModePacket, sizeof packet);
  packet[kCalibrationModeOffset] = on ? 1 : 0;
  if (!TranceiveCommand(packet, sizeof packet)) return false;
  PromptOperator(kCalibrationPrompt);
  return true;
}

bool ReadCalibResult(CalibResult* result) {
  uint8_t reply[kProtocolBufferBytes] = {};
  uint32_t received = 0;
  SerReceiveWithTimeout(reply, &received, kCalibResultTimeoutMs);
  if (!IsCalibResult(reply, received)) {
    // What is left of a packet read from its middle would misframe the next
    // ones too: the next result is read from its start.
    if (received != 0) SerPurgeRx();
    return false;
  }
  for (uint32_t k = 0; k < kCalibValueCount; ++k) {
    const uint32_t at = kCalibValuesOffset + 2 * k;
    result->Word[k] = DataByte(reply, at) << 8 | DataByte(reply, at + 1);
  }
  return true;
}

}  // namespace vyn

int32_t vyn::exports::LSCHwLaserCalibrationOn(void) {
  vyn::SendCalibrationMode(true);
  vyn::MdlTriggerOn();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwLaserCalibrationOff(void) {
  vyn::MdlTriggerOff();
  vyn::SendCalibrationMode(false);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetCalibResult(CalibResult* result) {
  if (!vyn::ReadCalibResult(result)) return LscResultNoServiceResult;
  vyn::MdlTriggerOff();
  return LscResultSuccess;
}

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
static_assert(kCalibResultLength <= kProtocolBufferBytes);

// Whole, checked, and with the twelve values before its checksum. The header
// bytes after the length are the engine's own: not looked at.
bool IsCalibResult(const uint8_t* reply, uint32_t received) {
  return received == reply[0] + kChecksumBytes && reply[0] >= kCalibResultLength &&
         MdlChecksumMatches(reply, received);
}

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
    const uint8_t* value = reply + kCalibValuesOffset + 2 * k;
    result->Word[k] = static_cast<uint32_t>(value[0]) << 8 | value[1];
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

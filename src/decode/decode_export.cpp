// LSCHwGetDecodeResult: one decoded barcode for the caller, received from the
// engine, mapped, checked, gated and edited.
#include <cstring>

#include "VynHw.h"
#include "board/power_lines.h"
#include "decode/decode_result.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "protocol/decode_reception.h"

int32_t vyn::exports::LSCHwGetDecodeResult(uint8_t* data, uint16_t* length, uint32_t* symbology) {
  using namespace vyn;
  uint8_t engine_code = 0;
  // The focus worker takes the tail from its own thread.
  uint8_t tail[kDecodeTailBytes];
  CopyLastDecodeTail(tail);
  const DecodeReception reception = GetDecodeResult(data, length, &engine_code, tail);
  DecodeTailLock.Enter();
  std::memcpy(g_state.LastDecodeTail, tail, sizeof tail);
  DecodeTailLock.Leave();
  switch (reception) {
    case DecodeReception::kNothing:
      return LscResultCommFailed;
    case DecodeReception::kInvalidInterrupt:
      // The engine is in a state it only leaves by a power cycle; whether the
      // bring-up succeeds is for the next call to find out.
      MdlTriggerOff();
      LSCHwPowerDown();
      LSCHwPowerUp();
      return LscResultPowerCycled;
    case DecodeReception::kReceived:
      break;
  }
  return ProcessDecodeResult(engine_code, data, length, symbology);
}

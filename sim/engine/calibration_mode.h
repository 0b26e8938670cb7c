// The engine's calibration mode: entered by special command 0xF1 with 1,
// left by 0xF1 with 0. While the trigger is pulled in this mode the engine
// reports one result per interval: twelve 16-bit values from the scenario,
// high byte first, in bytes 5 to 28 of a packet of length byte 29 (or the
// length the scenario sets: shorter cuts the values, longer pads with 0).
#pragma once

#include <cstdint>
#include <vector>

#include "engine_mode.h"
#include "engine_parameters.h"
#include "service_scenario.h"

namespace vyn::engine {

inline constexpr uint8_t kSubCalibrationMode = 0xF1;
// The opcode of the result packet; the host does not examine it.
inline constexpr uint8_t kOpCalibrationResult = 0xF1;

class CalibrationMode {
 public:
  CalibrationMode(ModeHost& host, EngineWire& wire, const CalibrationScenario& scenario);

  static bool Entered(const HeldParameters& held);
  // The result packet, without its checksum.
  static std::vector<uint8_t> ResultPacket(const CalibrationScenario& scenario);

  // Called after every change of the held parameters, the trigger or the
  // power; `scanning` is whether a pulled trigger makes the engine scan.
  void Update(const HeldParameters& held, bool scanning);

  // Stops the ticks until the next update asks for them (power-off).
  void Stop() { ticker_.Stop(); }

  bool active() const { return active_; }
  uint32_t results_sent() const { return results_sent_; }

 private:
  static bool Tick(void* self);

  ModeHost& host_;
  const CalibrationScenario& scenario_;
  PacketTicker ticker_;
  bool active_ = false;
  uint32_t results_sent_ = 0;
};

}  // namespace vyn::engine

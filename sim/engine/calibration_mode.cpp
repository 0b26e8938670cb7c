/*
 * Sends calibration results at the scenario's interval while the mode is on and the engine scans.
 * Update works out the mode from the held parameters and runs the ticker accordingly; each Tick
 * builds the packet afresh from the scenario, hands it to the host and counts it.
 */
#include "calibration_mode.h"

#include <algorithm>

#include "engine_framing.h"

namespace vyn::engine {

namespace {

constexpr uint8_t kEnterValue = 0x01;
constexpr size_t kValuesAt = kHeaderBytes + 1;  // after one status byte of the engine's own
static_assert(kValuesAt + 2 * kCalibrationValueCount == kFullCalibrationLength);

}  // namespace

CalibrationMode::CalibrationMode(ModeHost& host, EngineWire& wire,
                                 const CalibrationScenario& scenario)
    : host_(host), scenario_(scenario), ticker_(wire, Tick, this) {}

bool CalibrationMode::Entered(const HeldParameters& held) {
  // A missing command or an empty argument list means the mode is off.
  const std::vector<uint8_t>* arguments = held.FindSpecial(kSubCalibrationMode);
  return arguments && !arguments->empty() && arguments->front() == kEnterValue;
}

std::vector<uint8_t> CalibrationMode::ResultPacket(const CalibrationScenario& scenario) {
  // Built at full length first so that all twelve values fit whatever the scenario asks, then cut:
  // length 10 keeps two values and the high byte of the third.
  std::vector<uint8_t> whole(std::max<size_t>(kFullCalibrationLength, scenario.length));
  whole[1] = kOpCalibrationResult;  // source and status 0
  for (size_t k = 0; k < kCalibrationValueCount; ++k) {
    whole[kValuesAt + 2 * k] = static_cast<uint8_t>(scenario.values[k] >> 8);
    whole[kValuesAt + 2 * k + 1] = static_cast<uint8_t>(scenario.values[k]);
  }
  whole.resize(std::max<size_t>(scenario.length, kHeaderBytes));
  whole[0] = static_cast<uint8_t>(whole.size());
  return whole;
}

void CalibrationMode::Update(const HeldParameters& held, bool scanning) {
  active_ = Entered(held);
  ticker_.Run(active_ && scanning, scenario_.interval_ns);
}

// Results go on as long as the mode runs.
bool CalibrationMode::Tick(void* self) {
  auto* mode = static_cast<CalibrationMode*>(self);
  mode->host_.SendOwnPacket(ResultPacket(mode->scenario_));
  ++mode->results_sent_;
  return true;
}

}  // namespace vyn::engine

// What a simulated terminal is like: everything a test or a settings file
// can choose about the terminal and the devices on it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sim/eeprom.h"
#include "sim/engine/engine_scenario.h"

namespace vyn::sim {

struct Scenario {
  // Simulated time at start-up; the tick count starts at start_time_ns / 1 ms.
  uint64_t start_time_ns = 0;
  // What the operating-system version query reports; kPlatformWindowsNt
  // makes the service functions show their operator prompts.
  uint32_t platform_id = platform::kPlatformWindowsCe;
  // Whether the board control driver "QDX1:" exists.
  bool control_driver_present = true;
  // Copy every debugger line to standard error as well.
  bool echo_debug = false;
  // The scan engine at the far end of "COM3:".
  engine::EngineScenario engine;
  // The EEPROM access library and its contents.
  EepromScenario eeprom;
};

}  // namespace vyn::sim

// What a simulated terminal is like: everything a test or a settings file
// can choose about the terminal and the devices on it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "sim/eeprom.h"
#include "sim/engine/engine_scenario.h"
#include "sim/recent_records.h"

namespace vyn::sim {

// The latest start a scenario file may give (about 31.7 years): it leaves
// the clock more than 500 years before its end.
inline constexpr uint64_t kLatestStartTimeMs = 1'000'000'000'000;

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
  // When set, the two shared-RAM windows (event log, suspend marker) are
  // files in this folder, laid out as the host backend keeps them, so the
  // event log outlives the process and `vynhw log --windows FOLDER` reads it.
  // Empty: plain memory, gone with the terminal.
  std::string memory_folder;
  // How many entries each of the devices' records (wire bytes, register
  // accesses, debugger lines, engine packets, ...) keeps at least; 0 keeps
  // everything, as tests that inspect a whole run want. Bounded by default,
  // so that a caller that runs for days does not grow; at most
  // kLargestRecordLimit.
  size_t record_limit = kRecentRecords;
  // When set, a line trace of the whole run is written to this file
  // (vcd_trace.h).
  std::string trace_file;
  // The scan engine at the far end of "COM3:".
  engine::EngineScenario engine;
  // The EEPROM access library and its contents.
  EepromScenario eeprom;
};

}  // namespace vyn::sim

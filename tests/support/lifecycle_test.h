// The fixture of tests that run the library as a caller does, from LSCHwInit
// on, against the engine model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "sim/board_windows.h"
#include "support/driver_messages.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {

class LifecycleTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The event log survives the library, as the terminal's RAM does: start
    // from a cleared ring, with its window mapped like a later load finds it.
    MapEventLogWindow();
  }

  // Starts again with a terminal whose engine follows `engine_scenario`.
  void StartEngine(const engine::EngineScenario& engine_scenario) {
    sim::Scenario scenario;
    scenario.engine = engine_scenario;
    StartTerminal(scenario);
    MapEventLogWindow();
  }

  engine::ScanEngine& engine() { return terminal().engine(); }

  // The number of whole packets the engine has received so far.
  uint32_t EnginePackets() { return engine().counts().packets; }

  // The default configuration, as the capability export reports it.
  static LscConfiguration DefaultSettings() {
    LscConfiguration configuration;
    LSCHwGetDefaultSettings(&configuration);
    return configuration;
  }

  // What holds between two calls, whatever went wrong on the line: the port
  // the driver holds is the line's, at the speed it believes, and the event
  // ring's header names a slot of the ring.
  void CheckDriverState() {
    EXPECT_TRUE(g_state.ModuleWorks == 0 || g_state.ModuleWorks == 1);
    EXPECT_TRUE(g_state.BaudRate == 9600 || g_state.BaudRate == 115200) << g_state.BaudRate;
    const bool open = g_state.SerialPort != platform::kInvalidHandle;
    EXPECT_EQ(open, terminal().line().is_open());
    if (open) {
      EXPECT_EQ(terminal().line().settings().baud_rate, g_state.BaudRate);
    }
    EXPECT_LE(g_state.ModuleRevisionLength, kModuleRevisionBytes);
    const uint32_t newest = NewestSlot();
    EXPECT_TRUE(newest >= 1 && newest <= 255) << newest;
  }

  static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  static int CountLine(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
};

}  // namespace vyn::test

// The fixture most tests start from: a fresh simulated terminal installed as
// the platform, and a driver state block as the library has it at load.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interface/driver_reset.h"
#include "sim/terminal.h"

namespace vyn::test {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTerminal(sim::Scenario{}); }
  // The driver's workers use the terminal until they are stopped, so the
  // driver is reset (which ends them) before the terminal goes.
  void TearDown() override {
    ResetDriverState();
    platform::Install(nullptr);
    terminal_.reset();
  }

  // Replaces the terminal with a new one for `scenario` and resets the driver.
  // Its records keep the whole test unless the scenario bounds them itself.
  sim::Terminal& StartTerminal(sim::Scenario scenario) {
    ResetDriverState();
    platform::Install(nullptr);
    if (scenario.record_limit == sim::kRecentRecords) scenario.record_limit = 0;
    terminal_ = std::make_unique<sim::Terminal>(scenario);
    terminal_->Install();
    return *terminal_;
  }

  sim::Terminal& terminal() { return *terminal_; }
  uint64_t now_ns() { return terminal_->now_ns(); }
  std::vector<std::string> debug_lines() { return terminal_->debug_lines(); }

 private:
  std::unique_ptr<sim::Terminal> terminal_;
};

}  // namespace vyn::test

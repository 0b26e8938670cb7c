// The fixture of the service-function tests: a terminal for a chosen
// scenario with the library started as a caller starts it, and what the
// tests read back: the engine's packets, the trigger line's writes and the
// operator prompts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VynHw.h"
#include "sim/board_windows.h"
#include "support/engine_test.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {

inline constexpr uint32_t kTriggerLineBit = 1u << 19;

class ServiceTest : public SimTest {
 protected:
  // Replaces the terminal with one for `scenario` and runs LSCHwInit.
  void Start(const sim::Scenario& scenario = {}) {
    StartTerminal(scenario);
    MapEventLogWindow();
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    ASSERT_EQ(g_state.ModuleWorks, 1);
    first_packet_ = engine().received().size();
    started_ns_ = now_ns();
  }

  engine::ScanEngine& engine() { return terminal().engine(); }

  // The packets the engine received since Start, checksum included.
  std::vector<engine::ReceivedPacket> PacketsSinceStart() {
    const auto& received = engine().received();
    return {received.begin() + static_cast<std::ptrdiff_t>(first_packet_), received.end()};
  }

  // When the driver pulled (or released) the trigger line since Start.
  std::vector<uint64_t> TriggerWriteTimes(bool pulled) {
    std::vector<uint64_t> times;
    const uint32_t offset = pulled ? sim::kGpioClearDataOut : sim::kGpioSetDataOut;
    for (const sim::RegisterAccess& write : terminal().board().Writes()) {
      if (write.time_ns >= started_ns_ && write.base == sim::kControlGpioBase &&
          write.offset == offset && (write.value & kTriggerLineBit) != 0) {
        times.push_back(write.time_ns);
      }
    }
    return times;
  }

  const std::vector<sim::MessageBoxShown>& Prompts() {
    return terminal().windows().message_boxes();
  }

 private:
  size_t first_packet_ = 0;
  uint64_t started_ns_ = 0;
};

}  // namespace vyn::test

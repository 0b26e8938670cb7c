// The fixture of tests that talk to the engine model: a fresh terminal whose
// engine is powered, with the driver's port open at 9600 and RTS down, the
// event log mapped, and helpers that talk to the engine through the driver's
// own functions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "protocol/tranceive.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"
#include "support/engine_lines.h"
#include "support/event_records.h"
#include "support/packets.h"
#include "support/sim_test.h"

namespace vyn::test {

inline const Bytes kAckPacket = {0x04, 0xD0, 0x00, 0x00};
inline const Bytes kRevisionRequest(std::begin(RevisionRequest), std::end(RevisionRequest));
inline const Bytes kSpeedCommand(std::begin(BaudrateCommand), std::end(BaudrateCommand));

class EngineTest : public SimTest {
 protected:
  // Replaces the terminal with one whose engine follows `engine_scenario`.
  void Start(const engine::EngineScenario& engine_scenario = {}) {
    sim::Scenario scenario;
    scenario.engine = engine_scenario;
    StartTerminal(scenario);
    MapEventLogWindow();
    SetEnginePower(terminal(), true);
    ASSERT_TRUE(SerOpen());
    ASSERT_TRUE(SerClearRTS(0));
  }

  engine::ScanEngine& engine() { return terminal().engine(); }
  sim::SerialLine& line() { return terminal().line(); }

  // One transaction as the driver makes it; the reply without its checksum,
  // or nothing when no valid reply came.
  std::optional<Bytes> Exchange(const Bytes& packet) {
    uint8_t reply[kProtocolBufferBytes] = {};
    uint32_t length = 0;
    if (!TranceiveData(packet.data(), packet[0], reply, &length)) return std::nullopt;
    return Bytes(reply, reply + length);
  }

  // Powers the engine down and up again at once.
  void PowerCycle() {
    SetEnginePower(terminal(), false);
    SetEnginePower(terminal(), true);
  }

  // Brings engine and port to 115200 the way the driver does.
  void MoveTo115200() {
    ASSERT_EQ(Exchange(kSpeedCommand), kAckPacket);
    ASSERT_TRUE(SerSetBaudrate(kBaud115200));
  }

  void SetFaults(const engine::EngineFaults& faults) { engine().SetFaults(faults); }

  // When the modem line first changed to `on` at or after `from_ns`.
  std::optional<uint64_t> ChangeTime(sim::ModemLine modem_line, bool on, uint64_t from_ns = 0) {
    for (const sim::LineChange& change : line().line_changes()) {
      if (change.line == modem_line && change.on == on && change.time_ns >= from_ns) {
        return change.time_ns;
      }
    }
    return std::nullopt;
  }
};

}  // namespace vyn::test

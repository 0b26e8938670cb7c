// The engine's scan-test mode: entered when the host sets parameters 0x9F and
// 0x89 both to 0, left when either changes. While the trigger is pulled in
// this mode the engine reports one read per interval, taken in order from the
// scenario: opcode 0xF3, code type in byte 4, the data, one trailing byte,
// then the checksum; a no-read carries the data "NR". Entering the mode
// starts again from the first read; releasing the trigger only pauses.
// Nothing here waits for an acknowledgement from the host.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_mode.h"
#include "engine_parameters.h"
#include "service_scenario.h"

namespace vyn::engine {

inline constexpr uint8_t kScanTestFormatParameter = 0x9F;
inline constexpr uint8_t kScanTestReadParameter = 0x89;
inline constexpr uint8_t kOpScanTestRead = 0xF3;

class ScanTestMode {
 public:
  ScanTestMode(ModeHost& host, EngineWire& wire, const ScanTestScenario& scenario);

  // Whether the held parameters put the engine in scan-test mode.
  static bool Entered(const HeldParameters& held);
  // The packet of one read, without its checksum.
  static std::vector<uint8_t> ReadPacket(const ScanTestRead& read);

  // Called after every change of the held parameters, the trigger or the
  // power; `scanning` is whether a pulled trigger makes the engine scan.
  void Update(const HeldParameters& held, bool scanning);

  // Stops the ticks until the next update asks for them (power-off).
  void Stop() { ticker_.Stop(); }

  bool active() const { return active_; }
  uint32_t reads_sent() const { return reads_sent_; }

 private:
  bool HasNextRead() const;
  // Sends the next read; whether another one follows.
  bool SendNextRead();
  static bool Tick(void* self);

  ModeHost& host_;
  const ScanTestScenario& scenario_;
  PacketTicker ticker_;
  bool active_ = false;
  size_t next_read_ = 0;
  uint32_t reads_sent_ = 0;
};

}  // namespace vyn::engine

// What the scan engine lends to the modes that send packets of their own
// accord while the trigger is pulled (scan test, calibration). A mode ticks
// on the engine's wire; power-off stops its ticks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_timer.h"
#include "engine_wire.h"

namespace vyn::engine {

class ModeHost {
 public:
  virtual ~ModeHost() = default;
  // Sends a packet (without its checksum, which is appended) behind the
  // replies queued before it.
  virtual void SendOwnPacket(const std::vector<uint8_t>& packet) = 0;
};

// Sends one packet per interval while it runs; the first one interval after
// it starts.
class PacketTicker {
 public:
  // Called at each tick with `context`; returns whether to go on.
  using Tick = bool (*)(void* context);

  PacketTicker(EngineWire& wire, Tick tick, void* context)
      : timer_(wire, this), tick_(tick), context_(context) {}

  // Starts or stops the ticks.
  void Run(bool run, uint64_t interval_ns);
  void Stop() { timer_.Stop(); }

 private:
  void OnTimer();

  EngineTimer<PacketTicker, &PacketTicker::OnTimer> timer_;
  uint64_t interval_ns_ = 0;
  const Tick tick_;
  void* const context_;
};

}  // namespace vyn::engine

// What the scan engine lends to the modes that send packets of their own
// accord while the trigger is pulled (scan test, calibration). A mode owns
// no timer or wire of its own; power-off cancels every timer it started.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vyn::engine {

class ModeHost {
 public:
  virtual ~ModeHost() = default;
  // Runs `action` once after `delay_ns`. Tokens are never 0.
  virtual uint64_t StartModeTimer(uint64_t delay_ns, std::function<void()> action) = 0;
  // A token that ran or was cancelled is ignored.
  virtual void StopModeTimer(uint64_t token) = 0;
  // Sends a packet (without its checksum, which is appended) behind the
  // replies queued before it.
  virtual void SendOwnPacket(const std::vector<uint8_t>& packet) = 0;
};

// Sends one packet per interval while it runs; the first one interval after
// it starts.
class PacketTicker {
 public:
  explicit PacketTicker(ModeHost& host) : host_(host) {}
  ~PacketTicker() = default;
  PacketTicker(const PacketTicker&) = delete;
  PacketTicker& operator=(const PacketTicker&) = delete;

  // Starts or stops the ticks; `tick` is called at each one and returns
  // whether to go on.
  void Run(bool run, uint64_t interval_ns, std::function<bool()> tick);

 private:
  void Schedule();

  ModeHost& host_;
  uint64_t timer_ = 0;
  uint64_t interval_ns_ = 0;
  std::function<bool()> tick_;
};

}  // namespace vyn::engine

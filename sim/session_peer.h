// A peer on the simulated line that sends what it is told and when: bytes at
// a speed, timed so that the last of them has arrived by a given moment, and
// CTS changes at given moments. A replay of a recorded session
// (docs/sessions.md) stands it in for the engine and tells it what the
// session's engine sent, timed from what the driver does now.
//
// What it models: nothing of its own. What the driver sends reaches it and
// is dropped (the replay checks the driver's bytes where they are written);
// bytes it is told to send after the line is busy go out behind what is on
// their way, as a real engine's would.
//
// Making one takes the line from the terminal's engine model; destroying it
// frees the line. Not thread-safe: it is used under the terminal's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/serial_line.h"
#include "sim/virtual_clock.h"

namespace vyn::sim {

class SessionPeer final : public SerialPeer {
 public:
  SessionPeer(VirtualClock& clock, SerialLine& line);
  ~SessionPeer() override;
  SessionPeer(const SessionPeer&) = delete;
  SessionPeer& operator=(const SessionPeer&) = delete;

  // Sends `bytes` at `baud` so that the last one has arrived at `end_ns`:
  // from then less their wire time, or now when that has passed.
  void SendBy(uint64_t end_ns, uint32_t baud, std::vector<uint8_t> bytes);
  void SetCtsAt(uint64_t at_ns, bool on);
  // The speed the peer listens at (the port's, so that nothing the driver
  // sends is lost on the way).
  void Listen(uint32_t baud);

  void OnByte(uint8_t) override {}
  void OnRts(bool) override {}

 private:
  void Send(uint32_t baud, const std::vector<uint8_t>& bytes);

  VirtualClock& clock_;
  SerialLine& line_;
  uint32_t listen_baud_ = 9600;
  std::vector<uint64_t> pending_;  // scheduled events, cancelled when it goes
};

}  // namespace vyn::sim

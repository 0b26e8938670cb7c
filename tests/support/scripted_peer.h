// A peer at the far end of the simulated serial line that a test programs
// directly: it records what it receives, and reacts through hooks.
//
// Making one takes the line from the terminal's engine model: the engine may
// stay powered, but nothing it sends reaches the line and CTS is left to this
// peer. Destroying it frees the line; the engine gets it back only through
// Terminal::AttachEngine().
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/serial_line.h"

namespace vyn::test {

class ScriptedPeer : public sim::SerialPeer {
 public:
  explicit ScriptedPeer(sim::SerialLine& line) : line_(line) { line_.AttachPeer(this); }
  ~ScriptedPeer() override { line_.DetachPeer(this); }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  void OnByte(uint8_t value) override {
    received.push_back(value);
    if (on_byte) on_byte(value);
  }
  void OnRts(bool on) override {
    if (on_rts) on_rts(on);
  }

  // Raises CTS whenever RTS rises and drops it when RTS drops.
  void FollowRts() {
    on_rts = [this](bool on) { line_.PeerSetCts(on); };
    line_.PeerSetCts(line_.rts());
  }

  void Send(const std::vector<uint8_t>& bytes) { line_.PeerSend(bytes); }

  std::vector<uint8_t> received;
  std::function<void(uint8_t)> on_byte;
  std::function<void(bool)> on_rts;

 private:
  sim::SerialLine& line_;
};

}  // namespace vyn::test

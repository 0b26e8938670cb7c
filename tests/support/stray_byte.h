// A byte in the port's receive buffer that no peer meant to send: line
// noise, or the tail of an answer that came too late. It is sent at the
// port's own speed, whichever peer holds the line (the engine model or a
// scripted peer), so that the port takes it.
#pragma once

#include <cstdint>

#include "sim/terminal.h"

namespace vyn::test {

// A byte no packet begins with (an ACK of the block transfer).
inline constexpr uint8_t kStrayByte = 0x06;

// Sends the byte `delay_ns` from now; it arrives one byte-time later.
inline void SendStrayByte(sim::Terminal& terminal, uint8_t value, uint64_t delay_ns) {
  auto lock = terminal.Lock();
  terminal.clock().ScheduleAfter(delay_ns, [&terminal, value] {
    sim::SerialLine& line = terminal.line();
    const uint32_t peer_baud = line.peer_baud();
    line.SetPeerBaud(line.settings().baud_rate);
    line.PeerSend({value});
    line.SetPeerBaud(peer_baud);
  });
}

// Sends the byte now and lets the time pass until it is in the receive
// buffer.
inline void LeaveStrayByte(sim::Terminal& terminal, uint8_t value) {
  auto lock = terminal.Lock();
  SendStrayByte(terminal, value, 0);
  terminal.clock().RunDue();
  terminal.clock().AdvanceTo(terminal.line().peer_transmit_free_ns());
}

}  // namespace vyn::test

/*
 * Turns requests to have bytes or a CTS level on the line at a given time into clock events, or
 * acts at once when that time has come. The events' numbers gather in pending_, so that the
 * destructor can cancel callbacks that hold this peer.
 */
#include "session_peer.h"

#include <utility>

namespace vyn::sim {

SessionPeer::SessionPeer(VirtualClock& clock, SerialLine& line) : clock_(clock), line_(line) {
  line_.AttachPeer(this);
  line_.PeerSetCts(false);
}

SessionPeer::~SessionPeer() {
  for (const uint64_t id : pending_) clock_.Cancel(id);
  line_.DetachPeer(this);
}

// What is due now is done at once: the driver's next look at the line may
// come before time moves again.
void SessionPeer::SendBy(uint64_t end_ns, uint32_t baud, std::vector<uint8_t> bytes) {
  const uint64_t wire_ns = bytes.size() * SerialLine::ByteTimeNs(baud);
  // Two bytes at 10000 baud take 2 ms, so an end at 5 ms means a start at 3 ms; the 0 keeps the
  // unsigned difference from wrapping.
  const uint64_t start_ns = end_ns > wire_ns ? end_ns - wire_ns : 0;
  if (start_ns <= clock_.now_ns()) {
    Send(baud, bytes);
    return;
  }
  pending_.push_back(
      clock_.Schedule(start_ns, [this, baud, bytes = std::move(bytes)] { Send(baud, bytes); }));
}

void SessionPeer::SetCtsAt(uint64_t at_ns, bool on) {
  if (at_ns <= clock_.now_ns()) {
    line_.PeerSetCts(on);
    return;
  }
  pending_.push_back(clock_.Schedule(at_ns, [this, on] { line_.PeerSetCts(on); }));
}

void SessionPeer::Send(uint32_t baud, const std::vector<uint8_t>& bytes) {
  line_.SetPeerBaud(baud);
  line_.PeerSend(bytes);
  line_.SetPeerBaud(listen_baud_);
}

void SessionPeer::Listen(uint32_t baud) {
  listen_baud_ = baud;
  line_.SetPeerBaud(baud);
}

}  // namespace vyn::sim

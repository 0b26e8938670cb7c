/*
 * Passes board line levels and the serial line's bytes and RTS to the engine, and carries the
 * engine's bytes, CTS and speed back while attached. Engine timers run on the virtual clock.
 * Whatever the engine sends while detached is lost, not queued.
 */
#include "sim/engine/engine_port.h"

namespace vyn::sim {

EnginePort::EnginePort(VirtualClock& clock, SerialLine& line, BoardWindows& board,
                       const engine::EngineScenario& scenario)
    : clock_(clock), line_(line), board_(board), engine_(*this, scenario) {
  board_.SetObserver(this);
  // Not attached yet: a speed chosen at power-on, say 115200, only lands in baud_, and Attach
  // hands it to the line.
  engine_.OnTrigger(!board_.LineHigh(BoardLine::kTrigger));
  engine_.OnPower(board_.LineHigh(BoardLine::kEnginePower));
  Attach();
}

EnginePort::~EnginePort() {
  board_.SetObserver(nullptr);
  line_.DetachPeer(this);
}

void EnginePort::Attach() {
  if (attached_) return;
  line_.AttachPeer(this);
  // Set before OnRts below, since SetCts drops the engine's answer while this is false.
  attached_ = true;
  line_.SetPeerBaud(baud_);
  line_.PeerSetCts(engine_.cts());
  engine_.OnRts(line_.rts());
}

void EnginePort::Detach() { line_.DetachPeer(this); }

void EnginePort::OnDetached() {
  if (!attached_) return;
  attached_ = false;
  // Straight to the line, as SetCts no longer passes anything on.
  line_.PeerSetCts(false);
}

void EnginePort::OnBoardLine(BoardLine line, bool high) {
  switch (line) {
    case BoardLine::kEnginePower:
      engine_.OnPower(high);
      break;
    case BoardLine::kTrigger:
      engine_.OnTrigger(!high);  // active low
      break;
    case BoardLine::kEngineLineA:
    case BoardLine::kEngineLineB:
      break;
  }
}

void EnginePort::Send(const uint8_t* bytes, size_t count) {
  if (attached_) line_.PeerSend(bytes, count);
}

void EnginePort::SetCts(bool on) {
  if (attached_) line_.PeerSetCts(on);
}

void EnginePort::SetBaud(uint32_t baud) {
  // Kept even while detached, for the next Attach.
  baud_ = baud;
  if (attached_) line_.SetPeerBaud(baud);
}

// The timer's place in the order of events is taken now, as for any event
// scheduled now; that place is its id.
EnginePort::TimerId EnginePort::Schedule(uint64_t delay_ns, engine::TimerCallback callback) {
  const uint64_t id = clock_.Reserve();
  clock_.ScheduleReserved(VirtualClock::Later(clock_.now_ns(), delay_ns), id,
                          {callback.run, callback.context});
  return id;
}

}  // namespace vyn::sim

// The scan engine model plugged into the simulated terminal: its wire is the
// peer end of the serial line "COM3:" and the terminal's virtual clock, its
// power and trigger come from the board's GPIO lines.
//
// The line has one peer at a time. A test that attaches a peer of its own
// (tests/support/scripted_peer.h) takes the line from the engine: the engine
// may stay powered, but while detached nothing it sends reaches the line and
// it no longer drives CTS (CTS is dropped when the line is taken).
#pragma once

#include "sim/board_windows.h"
#include "sim/engine/scan_engine.h"
#include "sim/serial_line.h"
#include "sim/virtual_clock.h"

namespace vyn::sim {

class EnginePort final : public SerialPeer, public BoardObserver, private engine::EngineWire {
 public:
  EnginePort(VirtualClock& clock, SerialLine& line, BoardWindows& board,
             const engine::EngineScenario& scenario);
  ~EnginePort() override;
  EnginePort(const EnginePort&) = delete;
  EnginePort& operator=(const EnginePort&) = delete;

  engine::ScanEngine& engine() { return engine_; }
  const engine::ScanEngine& engine() const { return engine_; }

  // Gives the line back to the engine, or takes it away.
  void Attach();
  void Detach();
  bool attached() const { return attached_; }

  // SerialPeer
  void OnByte(uint8_t value) override { engine_.OnByte(value, clock_.now_ns()); }
  void OnRts(bool on) override { engine_.OnRts(on); }
  void OnDetached() override;

  // BoardObserver
  void OnBoardLine(BoardLine line, bool high) override;

 private:
  // engine::EngineWire
  uint64_t NowNs() const override { return clock_.now_ns(); }
  void Send(const uint8_t* bytes, size_t count) override;
  void SetCts(bool on) override;
  void SetBaud(uint32_t baud) override;
  TimerId Schedule(uint64_t delay_ns, engine::TimerCallback callback) override;
  void Cancel(TimerId id) override { clock_.Cancel(id); }

  VirtualClock& clock_;
  SerialLine& line_;
  BoardWindows& board_;
  bool attached_ = false;
  uint32_t baud_ = engine::kEngineBaud9600;
  engine::ScanEngine engine_;
};

}  // namespace vyn::sim

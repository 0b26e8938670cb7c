// The engine model's wire in real time: a poll loop over the engine's end of
// the serial line, a timer queue on CLOCK_MONOTONIC, and a watch on the
// host's RTS and on the board's power and trigger lines. Bytes that arrive go
// to the engine at once, with the time they were read.
#pragma once

#include <signal.h>

#include <cstdint>

#include "board_lines.h"
#include "engine_line.h"
#include "sim/engine/engine_wire.h"
#include "sim/engine/scan_engine.h"
#include "timer_queue.h"

namespace vyn::engine_tool {

class RealtimeWire final : public engine::EngineWire {
 public:
  // `board` may be nullptr: the engine is then powered from the start and
  // its trigger never pulled. With `verbose`, packets and line changes are
  // logged on standard error.
  RealtimeWire(EngineLine& line, BoardLines* board, bool verbose);

  // Gives `engine` the lines as they are now (RTS, trigger, supply); called
  // once before Serve.
  void TakeFirstLook(engine::ScanEngine& engine);

  // Serves `engine` until `stop` becomes non-zero or CLOCK_MONOTONIC reaches
  // `deadline_ns`. `wait_mask` is the signal mask while waiting, so that a
  // stop signal blocked elsewhere ends the wait at once. False when the line
  // failed.
  bool Serve(engine::ScanEngine& engine, const volatile sig_atomic_t& stop, uint64_t deadline_ns,
             const sigset_t& wait_mask);

  // engine::EngineWire
  uint64_t NowNs() const override { return MonotonicNs(); }
  void Send(const uint8_t* bytes, size_t count) override;
  void SetCts(bool on) override { line_.SetCts(on); }
  void SetBaud(uint32_t baud) override;
  TimerId Schedule(uint64_t delay_ns, engine::TimerCallback callback) override;
  void Cancel(TimerId id) override { timers_.Cancel(id); }

 private:
  void ReadLines(engine::ScanEngine& engine);
  bool TakeBytes(engine::ScanEngine& engine);
  void LogReceived(const engine::ScanEngine& engine);
  void Log(const char* what, const uint8_t* bytes = nullptr, size_t count = 0) const;
  bool polls_lines() const { return board_ != nullptr || line_.has_modem_lines(); }

  EngineLine& line_;
  BoardLines* const board_;
  const bool verbose_;
  const uint64_t start_ns_;
  TimerQueue timers_;
  LineStates lines_;
  bool host_rts_ = false;
  // Until then the lines are looked at every millisecond.
  uint64_t busy_until_ns_ = 0;
  size_t packets_logged_ = 0;
};

}  // namespace vyn::engine_tool

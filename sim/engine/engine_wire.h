// What the scan engine model needs of the world around it: its end of a
// serial line and a clock with timers. The simulated terminal implements it
// in virtual time; a program driving a real serial device can implement it in
// real time. The engine calls it from its inputs and timer callbacks only, on
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn::engine {

// What a timer runs: a function and what it works on, with no storage of its
// own, so that starting a timer never allocates.
struct TimerCallback {
  void (*run)(void* context);
  void* context;
};

class EngineWire {
 public:
  using TimerId = uint64_t;

  virtual ~EngineWire() = default;

  // The current time in nanoseconds; it never goes backwards.
  virtual uint64_t NowNs() const = 0;
  // Queues the bytes for sending at the engine's current speed, after
  // whatever was queued before. The wire copies them.
  virtual void Send(const uint8_t* bytes, size_t count) = 0;
  // Drives the engine's CTS output.
  virtual void SetCts(bool on) = 0;
  // The speed, in bit/s, at which the engine's end sends and receives from
  // now on. Bytes queued before keep the speed they were queued at.
  virtual void SetBaud(uint32_t baud) = 0;
  // Runs `callback` once, `delay_ns` from now (never from within Schedule).
  // Timers due at the same time run in the order they were scheduled. Ids
  // are never 0.
  virtual TimerId Schedule(uint64_t delay_ns, TimerCallback callback) = 0;
  // Cancels a timer that has not run yet; an id that ran is ignored.
  virtual void Cancel(TimerId id) = 0;
};

}  // namespace vyn::engine

// What the scan engine model needs of the world around it: its end of a
// serial line and a clock with timers. The simulated terminal implements it
// in virtual time; a program driving a real serial device can implement it in
// real time. The engine calls it from its inputs and timer callbacks only, on
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vyn::engine {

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
  // Runs `action` once, `delay_ns` from now (never from within Schedule).
  // Ids are never 0.
  virtual TimerId Schedule(uint64_t delay_ns, std::function<void()> action) = 0;
  // Cancels a timer that has not run yet; an id that ran is ignored.
  virtual void Cancel(TimerId id) = 0;
};

}  // namespace vyn::engine

// The simulated terminal: every platform interface of the driver, backed by
// simulated devices in simulated time. It is the default backend of the
// library, the one tests run against, and what the command-line tool uses
// unless told to use the host.
//
// Thread-safe: every platform call takes the terminal's lock, so the driver's
// workers may run beside the caller. A wait in simulated time holds the lock
// while it jumps, so it costs no real time. Tests read the devices through
// the accessors; when workers may be running they take Lock() first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board_windows.h"
#include "call_lock.h"
#include "control_driver.h"
#include "eeprom.h"
#include "engine/engine_port.h"
#include "platform/platform.h"
#include "scenario.h"
#include "serial_line.h"
#include "sim_files.h"
#include "sim_registry.h"
#include "vcd_trace.h"
#include "virtual_clock.h"
#include "window_system.h"

namespace vyn::sim {

// The name of the one serial port the terminal has.
inline constexpr const char* kEnginePortName = "COM3:";

// Performance counter frequency: 10 MHz, a count every 100 ns.
inline constexpr int64_t kPerformanceFrequency = 10'000'000;

class Terminal {
 public:
  explicit Terminal(const Scenario& scenario = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const platform::Backend& backend() const { return backend_; }
  // Makes this terminal the process's platform until another is installed.
  void Install();

  std::unique_lock<CallLock> Lock() const { return std::unique_lock<CallLock>(mutex_); }

  const Scenario& scenario() const { return scenario_; }
  VirtualClock& clock() { return clock_; }
  SerialLine& line() { return line_; }
  BoardWindows& board() { return board_; }
  SimRegistry& registry() { return registry_; }
  SimFiles& files() { return files_; }
  ControlDriver& control() { return control_; }
  WindowSystem& windows() { return windows_; }
  SimEeprom& eeprom() { return eeprom_; }
  // The scan engine model on "COM3:" and its control face.
  engine::ScanEngine& engine() { return engine_port_->engine(); }
  EnginePort& engine_port() { return *engine_port_; }
  // Takes the line from the engine (it may stay powered but sends nothing
  // and drops CTS), or gives it back. A scripted peer takes it by attaching.
  void DetachEngine() { engine_port_->Detach(); }
  void AttachEngine() { engine_port_->Attach(); }

  // Writes a line trace of what happens from now on to `path` (replacing a
  // trace already running); false with `error` set when it cannot.
  bool StartTrace(const std::string& path, std::string* error);
  // Ends the trace, writing out what is pending.
  void StopTrace();
  bool tracing() const { return trace_ != nullptr; }

  uint64_t now_ns() const;
  // Every line the driver printed on the debugger output, in order.
  std::vector<std::string> debug_lines() const;
  void ClearDebugLines();

  // Waits in real time, at most `timeout`, until `condition` holds. The
  // condition is evaluated under the lock, at once and after every platform
  // call. For tests of the workers, which run on threads of their own.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Called by the platform adapters after each call; wakes WaitUntil. A
  // waiter counts itself before it takes the lock to look at its condition,
  // so a call that ends unseen by it finds it counted.
  void NotifyChanged() {
    if (waiters_.load() > 0) WakeWaiters();
  }

  // The platform adapters hold one of these for the length of each call: the
  // terminal's lock, released with a wake-up for WaitUntil.
  class Call;
  Call BeginCall();
  void RecordDebugLine(const char* text);

 private:
  struct Adapters;
  [[gnu::noinline, gnu::cold]] void WakeWaiters() noexcept;
  // The engine's mode, for the trace, after each event and call.
  [[gnu::cold]] void TraceEngineMode() noexcept;
  // The event records the driver wrote since the last look, for the trace:
  // the driver writes them between platform calls, so the time of the next
  // call is theirs.
  [[gnu::cold]] void TraceEventRecords() noexcept;

  Scenario scenario_;
  mutable CallLock mutex_;
  std::condition_variable_any changed_;
  std::atomic<int> waiters_{0};  // threads in WaitUntil
  VirtualClock clock_;
  SerialLine line_;
  BoardWindows board_;
  SimRegistry registry_;
  SimFiles files_;
  ControlDriver control_;
  WindowSystem windows_;
  SimEeprom eeprom_;
  RecentRecords<std::string> debug_lines_;
  // After the devices it is wired to, so that it goes first.
  std::unique_ptr<EnginePort> engine_port_;
  std::unique_ptr<Adapters> adapters_;
  std::unique_ptr<VcdTrace> trace_;
  uint32_t traced_event_slot_ = 0;
  platform::Backend backend_;
};

// The terminal a process uses when nothing else is installed, made on first
// use from the process's settings.
Terminal& DefaultTerminal();
// Why the scenario the process's settings name cannot be used (the first
// problem, "FILE:LINE: ..."), or empty: the library then runs on no
// terminal rather than on the default engine nobody asked for.
const std::string& DefaultScenarioProblem();

}  // namespace vyn::sim

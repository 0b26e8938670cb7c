// The terminal a command runs on: the simulated terminal (from --scenario,
// the settings' [sim] scenario, or the command's built-in demo), or the Linux
// host with a real serial device when --port is given or the settings say
// backend = host. While a session is open its backend is the process's
// platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "platform/platform.h"

namespace vyn::sim {
class Terminal;
}

namespace vyn::cli {

class PortTrace;

// The options every command that talks to the library accepts. A new one
// for every command is one more line here.
std::vector<OptionSpec> SessionOptions();

class Session {
 public:
  // Reads --scenario, --port, --assume-cts, --port-log and --verbose.
  // `demo_scenario` is the command's built-in demo, used on the simulated
  // terminal when neither --scenario nor the settings name a scenario
  // (empty: the default engine). nullptr with `error` set when an input file
  // cannot be used (exit status 2).
  static std::unique_ptr<Session> Open(const Arguments& arguments, const std::string& demo_scenario,
                                       std::string* error);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool simulated() const { return terminal_ != nullptr; }
  // Whether the built-in demo runs (simulated, no scenario chosen).
  bool demo() const { return demo_; }
  // The simulated terminal, or nullptr on the host.
  sim::Terminal* terminal() { return terminal_.get(); }
  // "simulated terminal" or "host".
  const char* backend_name() const { return simulated() ? "simulated terminal" : "host"; }
  // Where the engine is: "simulated engine" or the device path.
  const std::string& description() const { return description_; }

  // LSCHwInit, with the port log kept on past the bring-up when --port-log
  // or --verbose asks for the bytes of every exchange.
  int32_t Init();

  // While on, a stop signal waits for the exchanges under way (a firmware
  // download) instead of breaking them off.
  void ShieldFromStop(bool on);

  // Whether the library holds the engine's port open: after a failed
  // bring-up it is closed, and nothing the engine could send is waited for.
  bool port_open() const;
  // Whether the port opened at all since the session opened.
  bool port_opened() const;

  // Time on the wire since the session opened: simulated time on the
  // simulated terminal, real time on the host.
  uint64_t elapsed_ns() const;

  // How many times the line hung up so far (on the host: the device went
  // away, or the far end closed).
  uint32_t hang_ups() const;
  // Whether the device is there again for the library to open: present, a
  // device, and open to this user. Always on the simulated terminal.
  bool DeviceBack() const;

 private:
  Session() = default;
  bool InstallBackend(const Arguments& arguments, const platform::Backend& backend,
                      std::string* error);

  std::unique_ptr<sim::Terminal> terminal_;
  std::unique_ptr<PortTrace> trace_;
  std::unique_ptr<platform::DebugOutput> quiet_debug_;
  platform::Backend traced_backend_;
  std::string description_;
  bool demo_ = false;
  uint32_t ports_opened_before_ = 0;
  uint64_t start_ns_ = 0;
};

// Milliseconds with one decimal, for people: "4312.5 ms".
std::string FormatDuration(uint64_t ns);

}  // namespace vyn::cli

// The terminal a command runs on: the simulated terminal (from a scenario
// file, a command's built-in scenario, or the settings), or the Linux host
// with a real serial device when --port is given. While a session is open
// its backend is the process's platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"

namespace vyn::sim {
class Terminal;
}

namespace vyn::cli {

// The options every command that talks to the library accepts.
std::vector<OptionSpec> SessionOptions();

class Session {
 public:
  // Reads --scenario, --port, --assume-cts and --verbose. `built_in_scenario`
  // is the command's own scenario text, used on the simulated terminal when
  // no --scenario is given (empty: the one the settings name).
  static std::unique_ptr<Session> Open(const Arguments& arguments,
                                       const std::string& built_in_scenario, std::string* error);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool simulated() const { return terminal_ != nullptr; }
  // The simulated terminal, or nullptr on the host.
  sim::Terminal* terminal() { return terminal_.get(); }
  // Where the engine is: "simulated engine" or the device path.
  const std::string& description() const { return description_; }

  // Time on the wire since the session opened: simulated time on the
  // simulated terminal, real time on the host.
  uint64_t elapsed_ns() const;
  // Lets time pass as the library's own waits do.
  void Sleep(uint32_t ms) const;

 private:
  Session() = default;

  std::unique_ptr<sim::Terminal> terminal_;
  std::string description_;
  uint64_t start_ns_ = 0;
};

// Milliseconds with one decimal, for people: "4312.5 ms".
std::string FormatDuration(uint64_t ns);

}  // namespace vyn::cli

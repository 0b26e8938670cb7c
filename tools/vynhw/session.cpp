#include "session.h"

#include <chrono>
#include <cstdio>

#include "interface/driver_reset.h"
#include "platform/host/host_backend.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "sim/scenario_file.h"
#include "sim/terminal.h"

namespace vyn::cli {

namespace {

uint64_t RealNowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool LoadScenario(const Arguments& arguments, const std::string& built_in, sim::Scenario* scenario,
                  std::string* error) {
  std::vector<std::string> errors;
  bool ok = true;
  if (const std::optional<std::string> file = arguments.Value("scenario")) {
    ok = sim::LoadScenarioFile(*file, scenario, &errors);
  } else if (!built_in.empty()) {
    ok = sim::ParseScenario(built_in, scenario, &errors);
  } else {
    *scenario = sim::ScenarioFromSettings(platform::ProcessSettings(), &errors);
    ok = errors.empty();
  }
  for (const std::string& line : errors) *error += line + "\n";
  return ok;
}

}  // namespace

std::vector<OptionSpec> SessionOptions() {
  return {
      {"scenario", true, "FILE   the simulated terminal and engine to run against"},
      {"port", true,
       "PATH       a real serial device (or pseudo-terminal) instead; the host\n"
       "                   backend is also used when the settings say backend = host"},
      {"assume-cts", false, "     with --port: count CTS as on (devices without modem lines)"},
      {"trace", true,
       "FILE.vcd   on the simulated terminal: a line trace of the run,\n"
       "                   for GTKWave, PulseView or 'vynhw trace'"},
      {"verbose", false,
       "        show the library's debugger output (on the host it follows\n"
       "                   the settings, standard error by default)"},
  };
}

std::unique_ptr<Session> Session::Open(const Arguments& arguments,
                                       const std::string& built_in_scenario, std::string* error) {
  std::unique_ptr<Session> session(new Session);
  const platform::Settings& process_settings = platform::ProcessSettings();
  const std::optional<std::string> port = arguments.Value("port");
  if (port || process_settings.GetOr("backend", "sim") == "host") {
    if (arguments.Value("trace")) {
      *error = "--trace needs the simulated terminal\n";
      return nullptr;
    }
    platform::Settings settings = process_settings;
    if (port) settings.Set("host.serial.COM3", *port);
    if (arguments.Flag("assume-cts")) settings.Set("host.serial.assume_cts", "yes");
    // The driver's workers use the backend to the end of the process.
    static platform::host::HostBackend* host = nullptr;
    if (host == nullptr) host = new platform::host::HostBackend(settings);
    host->Install();
    session->description_ = settings.GetOr("host.serial.COM3", "(no serial.COM3 set)");
    session->start_ns_ = RealNowNs();
    return session;
  }

  sim::Scenario scenario;
  if (!LoadScenario(arguments, built_in_scenario, &scenario, error)) return nullptr;
  scenario.echo_debug = arguments.Flag("verbose");
  if (const std::optional<std::string> trace = arguments.Value("trace")) {
    scenario.trace_file = *trace;
  }
  session->terminal_ = std::make_unique<sim::Terminal>(scenario);
  session->terminal_->registry().Load(platform::ProcessSettings());
  session->terminal_->Install();
  session->description_ = "simulated engine";
  session->start_ns_ = session->terminal_->now_ns();
  return session;
}

Session::~Session() {
  // Ends the workers before the terminal they use goes away.
  ResetDriverState();
  if (terminal_ != nullptr) platform::Install(nullptr);
}

uint64_t Session::elapsed_ns() const {
  return (terminal_ != nullptr ? terminal_->now_ns() : RealNowNs()) - start_ns_;
}

void Session::Sleep(uint32_t ms) const { os::Sleep(ms); }

std::string FormatDuration(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
  return text;
}

}  // namespace vyn::cli

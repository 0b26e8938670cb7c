/*
 * Sets up the platform a command's library calls run on, either the simulated terminal or the
 * Linux host, and takes it down again. Session::Open picks the side from options and settings,
 * prepares the backend with its registry values and clock start, and hands it to InstallBackend,
 * which adds debug filtering, tracing and recording before making it the process's platform.
 * Library calls belong between a successful Open and the destructor. The destructor stops the
 * recording and the driver before the objects they use are freed.
 */
#include "session.h"

#include <chrono>
#include <cstdio>

#include "VynHw.h"
#include "failure_report.h"
#include "interface/driver_reset.h"
#include "interface/registry_options.h"
#include "platform/diagnostics.h"
#include "platform/host/host_settings.h"
#include "platform/native.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "port_trace.h"
#include "serial/port_log.h"
#include "sim/scenario_file.h"
#include "sim/terminal.h"

namespace vyn::cli {

namespace {

constexpr const char* kPortLogValue = "PortLog";

// The steady clock does not jump when the system time is changed, but its values mean something
// only as differences.
uint64_t RealNowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// --port alone selects the host, whatever the backend setting says. With neither, the simulated
// terminal is used.
bool HostChosen(const Arguments& arguments) {
  return arguments.Value("port") || platform::ProcessSettings().GetOr("backend", "sim") == "host";
}

bool TraceAsked(const Arguments& arguments) {
  return arguments.Value("port-log").has_value() || arguments.Flag("verbose");
}

// The scenario file that --scenario or the settings name, or nothing.
std::optional<std::string> ChosenScenarioFile(const Arguments& arguments) {
  // The command line wins over the settings. Its path is used as typed, while a path from the
  // settings goes through ResolvePath; an empty setting counts as none.
  if (std::optional<std::string> file = arguments.Value("scenario")) return file;
  const platform::Settings& settings = platform::ProcessSettings();
  const std::optional<std::string> file = settings.Get(sim::kScenarioSettingsKey);
  if (file && !file->empty()) return settings.ResolvePath(*file);
  return std::nullopt;
}

// A pseudo-terminal has no modem lines: without assume_cts every RTS change
// fails, and the bring-up would spend its retries (some 18 s) before it says
// so. Settings that say serial.assume_cts either way are taken as meant.
bool PseudoTerminalWithoutCts(const platform::Settings& settings,
                              platform::Diagnostics& diagnostics, std::string* error) {
  // The device is looked at only when a port is named and assume_cts is not set at all; a setting
  // of "no" also skips the check.
  const std::string port = settings.GetOr("host.serial.COM3", "");
  if (port.empty() || platform::host::HostSetting(settings, "serial.assume_cts")) return false;
  if (diagnostics.LookAtDevice(port).kind != platform::DeviceKind::kPseudoTerminal) return false;
  *error = port +
           " is a pseudo-terminal, which has no modem lines: add --assume-cts "
           "(serial.assume_cts = yes in [host])\n";
  return true;
}

// Whether the debugger lines would land on standard error, where only
// --verbose shows them; a file or the system log keeps getting them.
bool DebugToStandardError(const platform::Settings& settings) {
  // A missing debug.output counts as stderr.
  return platform::host::HostSetting(settings, "debug.output").value_or("stderr") == "stderr";
}

// The debugger output of a run without --verbose: nothing.
class QuietDebug final : public platform::DebugOutput {
 public:
  void Print(const char*) override {}
};

}  // namespace

std::vector<OptionSpec> SessionOptions() {
  return {
      {"scenario", true,
       "FILE  the simulated terminal and engine to run against (a regular\n"
       "file of at most 1 MiB; default: [sim] scenario of the settings)"},
      {"port", true,
       "PATH  a real serial device (or pseudo-terminal) instead; the host\n"
       "backend is also used when the settings say backend = host"},
      {"assume-cts", false, "on the host: count CTS as on (devices without modem lines)"},
      {"port-log", true, "FILE  write the bytes of every exchange to FILE, one line each"},
      {"record", true,
       "FILE  record the session to FILE: every export called, every byte\n"
       "and line change, with their times (docs/sessions.md; 'vynhw replay')"},
      {"trace", true,
       "FILE.vcd  on the simulated terminal: a line trace of the run, for\n"
       "GTKWave, PulseView or 'vynhw trace' (docs/traces.md)"},
      {"verbose", false,
       "show the library's debugger output (shown only then, unless the\n"
       "settings send it to a file or the system log) and a hex trace of\n"
       "every exchange on standard error"},
  };
}

std::unique_ptr<Session> Session::Open(const Arguments& arguments, const std::string& demo_scenario,
                                       std::string* error) {
  // The constructor is private, so make_unique cannot reach it. Any early return below destroys
  // this object, so ~Session also runs for sessions whose backend was never installed.
  std::unique_ptr<Session> session(new Session);
  if (arguments.Value("scenario") && HostChosen(arguments)) {
    *error = "--scenario chooses the simulated terminal's engine; it has no meaning on the host\n";
    return nullptr;
  }
  if (arguments.Value("trace") && HostChosen(arguments)) {
    *error = "--trace needs the simulated terminal: the host's lines are not seen\n";
    return nullptr;
  }
  if (HostChosen(arguments)) {
    // A copy, so the overrides from the command line do not change the process's own settings.
    platform::Settings settings = platform::ProcessSettings();
    if (const std::optional<std::string> port = arguments.Value("port")) {
      settings.Set("host.serial.COM3", *port);
    }
    if (arguments.Flag("assume-cts")) settings.Set("host.serial.assume_cts", "yes");
    if (TraceAsked(arguments)) {
      // The host has no registry object to set here, so the value travels as a setting named by
      // section, key and value name, with the number as text.
      settings.Set(
          std::string(platform::kRegistrySettingsSection) + "." + kLaserKey + "\\" + kPortLogValue,
          std::to_string(kPortLogDebugger));
    }
    // Must be decided before InstallBackend, which swaps the debug output according to
    // quiet_debug_.
    if (!arguments.Flag("verbose") && DebugToStandardError(settings)) {
      session->quiet_debug_ = std::make_unique<QuietDebug>();
    }
    // The driver's workers use the backend to the end of the process.
    static platform::native::NativeBackend* host = nullptr;
    // Made once and released from its owner, so it is never freed. A later session in the same
    // process gets this same backend, built from the settings of the first one.
    if (host == nullptr) host = platform::native::MakeBackend(settings).release();
    if (PseudoTerminalWithoutCts(settings, *host->backend().diagnostics, error)) return nullptr;
    session->description_ = settings.GetOr("host.serial.COM3", "(no serial.COM3 set)");
    // The start time is set before InstallBackend, because the trace created there calls
    // elapsed_ns().
    session->start_ns_ = RealNowNs();
    if (!session->InstallBackend(arguments, host->backend(), error)) return nullptr;
    return session;
  }

  sim::Scenario scenario;
  std::vector<std::string> errors;
  bool ok = true;
  if (const std::optional<std::string> file = ChosenScenarioFile(arguments)) {
    ok = sim::LoadScenarioFile(*file, &scenario, &errors);
  } else if (!demo_scenario.empty()) {
    ok = sim::ParseScenario(demo_scenario, &scenario, &errors);
    session->demo_ = true;
  }
  // Messages are passed on even when loading succeeded; only ok decides whether the session opens.
  for (const std::string& line : errors) *error += line + "\n";
  if (!ok) return nullptr;
  // Debug echo and trace file are part of the scenario, so they have to be filled in before the
  // terminal is built from it.
  scenario.echo_debug = arguments.Flag("verbose");
  if (const std::optional<std::string> trace = arguments.Value("trace")) {
    scenario.trace_file = *trace;
  }
  session->terminal_ = std::make_unique<sim::Terminal>(scenario);
  session->terminal_->registry().Load(platform::ProcessSettings());
  if (TraceAsked(arguments)) {
    // Set after Load, so that a PortLog value in the settings does not undo what the options ask
    // for.
    session->terminal_->registry().SetDword(kLaserKey, kPortLogValue, kPortLogDebugger);
  }
  session->description_ = "simulated engine";
  session->start_ns_ = session->terminal_->now_ns();
  if (!session->InstallBackend(arguments, session->terminal_->backend(), error)) return nullptr;
  return session;
}

bool Session::InstallBackend(const Arguments& arguments, const platform::Backend& backend,
                             std::string* error) {
  // The count covers the whole process, so port_opened() needs its value from before this session
  // as a baseline.
  ports_opened_before_ = platform::SerialPortsOpened();
  // A member copy: its debug pointer can be replaced without touching the original backend, and
  // its address stays valid while it is installed.
  traced_backend_ = backend;
  if (quiet_debug_ != nullptr) traced_backend_.debug = quiet_debug_.get();
  if (TraceAsked(arguments)) {
    FILE* log = nullptr;
    if (const std::optional<std::string> path = arguments.Value("port-log")) {
      log = std::fopen(path->c_str(), "w");
      if (log == nullptr) {
        *error = "cannot write " + *path + "\n";
        return false;
      }
    }
    // The trace wraps the debug output in place at this moment, so the quiet one must be swapped
    // in first. Without --port-log the log stays null.
    trace_ = std::make_unique<PortTrace>(*traced_backend_.debug, log, arguments.Flag("verbose"),
                                         [this] { return elapsed_ns(); });
    traced_backend_.debug = trace_.get();
  }
  platform::Install(&traced_backend_);
  // Recording starts last, once the complete backend is installed.
  if (const std::optional<std::string> path = arguments.Value("record")) {
    std::string problem;
    if (!platform::StartRecording(*path, &problem)) {
      *error = problem + "\n";
      return false;
    }
  }
  return true;
}

Session::~Session() {
  platform::StopRecording();
  // Ends the workers before the terminal and the trace they use go away.
  ResetDriverState();
  // The installed pointer refers to a member of this object and must be withdrawn before the
  // members are destroyed.
  platform::Install(nullptr);
}

void Session::ShieldFromStop(bool on) { platform::ShieldFromStop(on); }

bool Session::port_open() const { return platform::SerialPortsOpen() > 0; }

// Comparing counts and not open ports means that a port opened and closed again still counts.
bool Session::port_opened() const { return platform::SerialPortsOpened() > ports_opened_before_; }

int32_t Session::Init() {
  const int32_t result = LSCHwInit();
  // The bring-up ends with the port log off; the trace wants every exchange.
  if (trace_ != nullptr) LSCHwSetPortLog(kPortLogDebugger);
  return result;
}

uint64_t Session::elapsed_ns() const {
  // start_ns_ was read from the same clock that is chosen here; mixing the two would give a
  // meaningless difference.
  return (terminal_ != nullptr ? terminal_->now_ns() : RealNowNs()) - start_ns_;
}

uint32_t Session::hang_ups() const { return LineHangUps(); }

bool Session::DeviceBack() const {
  // The simulated case must be tested first, because there description_ is a label and not a
  // device path.
  return simulated() || platform::DeviceReady(platform::LookAtDevice(description_));
}

std::string FormatDuration(uint64_t ns) {
  char text[32];
  // For example, 80500000 ns gives "80.5 ms".
  std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
  return text;
}

}  // namespace vyn::cli

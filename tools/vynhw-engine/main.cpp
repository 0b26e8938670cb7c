// vynhw-engine: the scan engine model in real time, at the far end of a real
// serial device or of a pseudo-terminal it creates, so that the library on
// the host backend can be run whole without an engine. The engine logic is
// the model's; this program is its wire and its loop.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_lines.h"
#include "engine_line.h"
#include "realtime_wire.h"
#include "sim/engine/scan_engine.h"
#include "sim/scenario_file.h"
#include "tools/vynhw/arguments.h"
#include "tools/vynhw/version.h"

namespace {

using vyn::cli::Arguments;
using vyn::cli::OptionSpec;

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

std::vector<OptionSpec> EngineOptions() {
  return {
      {"device", true, "PATH  serve this serial device instead of a new pseudo-terminal"},
      {"windows", true,
       "FOLDER  watch the power and trigger lines in the host backend's\n"
       "window folder (host.memory.folder)"},
      {"scenario", true,
       "FILE  the engine's scenario, as for the simulated terminal (a regular\n"
       "file of at most 1 MiB)"},
      {"exit-after", true, "SECONDS  stop after this long (default: serve until killed)"},
      {"verbose", false, "log packets and line changes on standard error"},
      {"version", false, "the version of the tool and of the engine model"},
      {"help", false, "this text"},
  };
}

std::string Usage() {
  return "usage: vynhw-engine [options]\n\n"
         "Runs the scan engine model in real time. Without --device it creates a\n"
         "pseudo-terminal and prints the path of its other end, which the host uses as\n"
         "its serial port (host.serial.COM3), on standard output, one line; with\n"
         "--device it prints that device's path. Then it serves until it is killed or\n"
         "--exit-after has passed.\n\n"
         "A pseudo-terminal has no modem lines: the host must count CTS as on\n"
         "(--assume-cts, host.serial.assume_cts = yes), and the engine counts the host's\n"
         "RTS as always raised. Without --windows the engine is powered from the start\n"
         "and never sees a trigger pull.\n\noptions:\n" +
         vyn::cli::DescribeOptions(EngineOptions()) +
         "\nexit status:\n"
         "  0    served until --exit-after, SIGINT, SIGTERM or SIGHUP\n"
         "  1    the line or the window files failed\n"
         "  2    a usage error, or a scenario that cannot be used\n";
}

bool LoadEngineScenario(const Arguments& arguments, vyn::engine::EngineScenario* engine) {
  const std::optional<std::string> file = arguments.Value("scenario");
  if (!file) return true;
  vyn::sim::Scenario scenario;
  std::vector<std::string> errors;
  const bool ok = vyn::sim::LoadScenarioFile(*file, &scenario, &errors);
  for (const std::string& error : errors) std::fprintf(stderr, "vynhw-engine: %s\n", error.c_str());
  *engine = scenario.engine;
  return ok;
}

// Blocks the stop signals outside the wait, so that one arriving between a
// check and the wait still ends the wait. Returns the mask for the wait.
sigset_t CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal_number : kStopSignals) {
    sigaction(signal_number, &action, nullptr);
    sigaddset(&blocked, signal_number);
  }
  signal(SIGPIPE, SIG_IGN);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  for (const int signal_number : kStopSignals) sigdelset(&previous, signal_number);
  return previous;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vyn::engine_tool;
  Arguments arguments(argc, argv, 1, EngineOptions());
  const long exit_after_s = arguments.Number("exit-after", 0);
  std::string usage_error = arguments.error();
  if (usage_error.empty() && !arguments.positional().empty()) {
    usage_error = "unexpected argument '" + arguments.positional().front() + "'";
  }
  if (usage_error.empty() && exit_after_s < 0) {
    usage_error = "--exit-after wants a number of seconds, 0 or more";
  }
  if (!usage_error.empty()) {
    std::fprintf(stderr, "vynhw-engine: %s (see 'vynhw-engine --help')\n", usage_error.c_str());
    return 2;
  }
  if (arguments.Flag("help")) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (arguments.Flag("version")) {
    vyn::cli::PrintVersion("vynhw-engine");
    return 0;
  }
  vyn::engine::EngineScenario scenario;
  if (!LoadEngineScenario(arguments, &scenario)) return 2;

  const sigset_t wait_mask = CatchStopSignals();
  std::string error;
  const std::optional<std::string> device = arguments.Value("device");
  std::unique_ptr<EngineLine> line =
      device ? EngineLine::OpenDevice(*device, &error) : EngineLine::CreatePseudoTerminal(&error);
  if (!line) {
    std::fprintf(stderr, "vynhw-engine: %s\n", error.c_str());
    return 1;
  }
  if (device && !line->has_modem_lines()) {
    std::fprintf(stderr,
                 "vynhw-engine: %s has no modem lines: the host must assume CTS, and the "
                 "engine takes RTS as raised\n",
                 device->c_str());
  }
  std::unique_ptr<BoardLines> board;
  if (const std::optional<std::string> folder = arguments.Value("windows")) {
    board = BoardLines::Open(*folder, &error);
    if (!board) {
      std::fprintf(stderr, "vynhw-engine: %s\n", error.c_str());
      return 1;
    }
  }

  RealtimeWire wire(*line, board.get(), arguments.Flag("verbose"));
  vyn::engine::ScanEngine engine(wire, scenario);
  // The lines' first state is taken before the path is printed: a host that
  // powers the engine as soon as it reads the path must be seen as a change.
  wire.TakeFirstLook(engine);
  std::printf("%s\n", line->host_path().c_str());
  std::fflush(stdout);
  const uint64_t deadline_ns =
      exit_after_s > 0 ? MonotonicNs() + static_cast<uint64_t>(exit_after_s) * kNsPerSecond
                       : UINT64_MAX;
  return wire.Serve(engine, g_stop, deadline_ns, wait_mask) ? 0 : 1;
}

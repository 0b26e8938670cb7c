#include "interruption.h"

#include <signal.h>

#include "platform/diagnostics.h"

namespace vyn::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
  platform::RequestStop();
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kStopSignals) sigaction(signal_number, &action, nullptr);
}

int StopSignal() { return g_stop_signal; }

}  // namespace vyn::cli

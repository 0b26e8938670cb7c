/*
 * One handler serves all three stop signals: it notes the number, passes the stop on to the
 * platform and may write a notice. Ordinary code polls the noted number, while the notice goes the
 * other way, through two atomics that SetStopNotice fills.
 */
#include "interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/diagnostics.h"

namespace vyn::cli {

namespace {

struct StopSignalRow {
  int number;
  const char* name;
};

constexpr StopSignalRow kStopSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

volatile sig_atomic_t g_stop_signal = 0;
std::atomic<const char*> g_notice_name{nullptr};
std::atomic<const char*> g_notice_text{nullptr};

const char* NameOf(int signal_number) {
  for (const StopSignalRow& row : kStopSignals) {
    if (row.number == signal_number) return row.name;
  }
  return "";
}

// Only async-signal-safe calls: write() of texts that are already there.
void Put(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnStopSignal(int signal_number) {
  // Read before the store below, so only the first signal finds 0; a second Ctrl-C asks the
  // platform again but writes no second notice.
  const bool first = g_stop_signal == 0;
  g_stop_signal = signal_number;
  platform::RequestStop();
  const char* name = g_notice_name.load();
  const char* text = g_notice_text.load();
  if (!first || name == nullptr || text == nullptr) return;
  Put("vynhw ");
  Put(name);
  Put(": interrupted by ");
  Put(NameOf(signal_number));
  Put(": ");
  Put(text);
  Put("\n");
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const StopSignalRow& row : kStopSignals) sigaction(row.number, &action, nullptr);
}

int StopSignal() { return g_stop_signal; }

const char* StopSignalName() { return NameOf(g_stop_signal); }

void SetStopNotice(const char* name, const char* text) {
  // The text is cleared first and set last: a signal landing between these stores finds no text
  // and stays silent, rather than pairing one notice's name with another's text.
  g_notice_text = nullptr;
  g_notice_name = name;
  g_notice_text = text;
}

}  // namespace vyn::cli

// vynhw replay FILE: a session recorded on a real line (or on the simulated
// terminal) run again on the simulated terminal, each export's result shown
// beside the recorded one, up to the first divergence (replay.h).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_end.h"
#include "commands.h"
#include "json.h"
#include "platform/session_file.h"
#include "replay.h"
#include "session.h"
#include "session_scenario.h"

namespace vyn::cli {
namespace {

// The heading line and PrintCall pad with the same two widths, and both start with seven
// characters (" call  " and "%5d  "), so a change of either width moves heading and rows together.
constexpr int kExportColumn = 28;
constexpr int kResultColumn = 34;

// One table serves the parser in ReplayCommand and the help text in ReplayUsage. The bool says
// whether the option takes a value; the text of one that does begins with the value's name.
std::vector<OptionSpec> ReplayCommandOptions() {
  return {
      {"json", false, "one JSON object per call, then one for the whole replay (JSON Lines)"},
      {"trace", true,
       "FILE.vcd  a line trace of the replay, for GTKWave, PulseView or\n"
       "'vynhw trace' (docs/traces.md)"},
      {"scenario-out", true,
       "OUT.scn  also write a scenario of the engine the session shows: its\n"
       "revision and speeds, the barcodes it sent, the faults seen\n"
       "(docs/scenario.md)"},
      {"record", true, "FILE  record the replay as a session of its own"},
      {"verbose", false, "show the library's debugger output on standard error"},
      {"help", false, "this text"},
  };
}

std::string ReplayUsage() {
  return "usage: vynhw replay [options] FILE\n\n"
         "Replays a session recorded with --record or [host] record = FILE\n"
         "(docs/sessions.md) on the simulated terminal: the session's exports are\n"
         "called again, in order, against an engine that answers from the session,\n"
         "each reply timed from the driver's own last byte, and each result is shown\n"
         "beside the recorded one. The replay stops at the first divergence: a result\n"
         "or output of an export, or a packet, register write or RTS change of the\n"
         "driver, that differs from the session.\n\n"
         "exit status (replay): 0 everything as recorded, 1 a divergence, 2 a file that\n"
         "cannot be used (named with its line).\n\n" +
         HelpFooter(ReplayCommandOptions());
}

// Text as wide as the column or wider is not cut: it gets one space, so two columns never run
// together. The test also guards the subtraction, which is unsigned and would wrap for longer
// text. With width 28, "LSCHwInit" (9 characters) gets 19 spaces.
std::string Padded(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text + " "
                                                   : text + std::string(width - text.size(), ' ');
}

// The two flags, not empty strings, choose the placeholders, so a call that returned with nothing
// to show is told from one that never returned. The mark at the end depends on matched alone.
void PrintCall(const ReplayedCall& call) {
  const std::string recorded = call.recorded_return ? call.recorded : "(no return recorded)";
  const std::string replayed = call.replayed ? call.replay : "(did not return)";
  std::printf("%5d  %s%s%s%s\n", call.number, Padded(call.name, kExportColumn).c_str(),
              Padded(recorded, kResultColumn).c_str(), replayed.c_str(),
              call.matched ? "" : "   <- differs");
}

// A missing return is written as a bare null through AddRaw, since Add would make it a quoted
// string. Readers can so tell "no return" from any text a return may have.
std::string CallJson(const ReplayedCall& call) {
  JsonObject object;
  object.Add("call", int64_t{call.number}).Add("export", call.name).Add("line", int64_t{call.line});
  if (call.recorded_return) {
    object.Add("recorded", call.recorded);
  } else {
    object.AddRaw("recorded", "null");
  }
  if (call.replayed) {
    object.Add("replayed", call.replay);
  } else {
    object.AddRaw("replayed", "null");
  }
  return object.Add("matched", call.matched).str();
}

// The divergence key is there in both cases, as a nested object or as null, so a reader need not
// test for it. Simulated time goes from nanoseconds to milliseconds with its fraction kept:
// 1500000 becomes 1.5.
std::string SummaryJson(const std::string& path, const ReplayReport& report, int status) {
  JsonObject object;
  object.Add("session", path)
      .Add("calls", static_cast<int64_t>(report.calls.size()))
      .Add("packets", int64_t{report.packets})
      .Add("matched", !report.divergence.found);
  if (report.divergence.found) {
    object.AddRaw("divergence", JsonObject()
                                    .Add("what", report.divergence.what)
                                    .Add("message", report.divergence.message)
                                    .Add("line", int64_t{report.divergence.line})
                                    .str());
  } else {
    object.AddRaw("divergence", "null");
  }
  object.Add("wire_ms", static_cast<double>(report.wire_ns) / 1e6);
  return AddEnd(object, status).str();
}

}  // namespace

int ReplayCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, ReplayCommandOptions());
  if (!arguments.ok()) return UsageError("replay", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(ReplayUsage().c_str(), stdout);
    return kExitOk;
  }
  if (arguments.positional().size() != 1) return UsageError("replay", "expected one session FILE");
  const std::string& path = arguments.positional()[0];

  platform::RecordedSession session;
  std::string error;
  // The order matters: CheckReplayable looks at a session that loaded, and whichever step fails
  // leaves its reason in error. Both come before the first output file is written.
  if (!platform::LoadSessionFile(path, &session, &error) || !CheckReplayable(session, &error)) {
    std::fprintf(stderr, "vynhw replay: %s\n", error.c_str());
    return kExitUsage;
  }
  // The scenario is drawn from the session, not from the replay, so it is written first and is
  // there even when the replay then diverges.
  if (const std::optional<std::string> out = arguments.Value("scenario-out")) {
    if (!WriteSessionScenario(session, *out, &error)) {
      std::fprintf(stderr, "vynhw replay: %s\n", error.c_str());
      return kExitUsage;
    }
  }

  ReplayOptions options;
  // An option not given becomes the empty string, which ReplayOptions reads as "no such file
  // wanted".
  options.trace_file = arguments.Value("trace").value_or("");
  options.record_file = arguments.Value("record").value_or("");
  options.echo_debug = arguments.Flag("verbose");
  ReplayReport report;
  // False means the replay's own files could not be written. A divergence is a true return with
  // report.divergence.found set, and ends in another exit status.
  if (!Replay(session, options, &report, &error)) {
    std::fprintf(stderr, "vynhw replay: %s\n", error.c_str());
    return kExitUsage;
  }

  const bool json = arguments.Flag("json");
  // Settled before anything is printed, because the JSON summary carries it too; the summary,
  // ReportEnd and the process's exit all use this one value.
  const int status = EndStatus(report.divergence.found ? kExitFailed : kExitOk);
  if (json) {
    // puts ends each object with a newline, which is what keeps the output one object per line.
    for (const ReplayedCall& call : report.calls) std::puts(CallJson(call).c_str());
    std::puts(SummaryJson(path, report, status).c_str());
  } else {
    std::printf("session:  %s (backend %s, port %s, library %s)\n\n", path.c_str(),
                session.Fact("backend").c_str(), session.Fact("port").c_str(),
                session.Fact("library").c_str());
    std::printf(" call  %s%sreplayed\n", Padded("export", kExportColumn).c_str(),
                Padded("recorded", kResultColumn).c_str());
    for (const ReplayedCall& call : report.calls) PrintCall(call);
    std::printf("\n%zu %s, %u %s from the driver%s; %s of simulated time\n", report.calls.size(),
                report.calls.size() == 1 ? "call" : "calls", report.packets,
                report.packets == 1 ? "packet" : "packets",
                report.divergence.found ? "" : ", all as recorded",
                FormatDuration(report.wire_ns).c_str());
  }
  ReportEnd(
      "replay", status,
      report.divergence.message + " (" + path + ":" + std::to_string(report.divergence.line) + ")");
  return status;
}

}  // namespace vyn::cli

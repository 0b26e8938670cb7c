// vynhw trace FILE.vcd: a line trace (written with --trace) as a timeline.
#include <cstdio>
#include <string>

#include "arguments.h"
#include "command_end.h"
#include "commands.h"
#include "failure_report.h"
#include "interruption.h"
#include "json.h"
#include "timeline.h"

namespace vyn::cli {
namespace {

std::vector<OptionSpec> TraceOptions() {
  return {
      {"json", false,
       "JSON Lines instead of text: one object per entry, then one for the\n"
       "whole run"},
      {"help", false, "this text"},
  };
}

// Trace reads no terminal: its own statuses, not those of the commands that
// drive the engine.
constexpr const char* kTraceExitStatusHelp =
    "exit status:\n"
    "  0    the trace was read to its end\n"
    "  2    a usage error, or a trace that cannot be read (FILE:LINE says why)\n"
    "  130, 143, 129  ended by SIGINT, SIGTERM or SIGHUP ('interrupted by SIGINT')\n"
    "With --json the last object says the same in exit_status.\n";

std::string TraceUsage() {
  return "usage: vynhw trace [--json] FILE.vcd\n\n"
         "Prints a line trace of the simulated terminal (--trace FILE.vcd on the other\n"
         "commands) as a time-ordered list: line edges, register writes by name, the bytes\n"
         "on TXD and RXD grouped into packets with their names, event records and\n"
         "debugger lines, as it reads the trace. A line that no such trace holds ends\n"
         "it with FILE:LINE and what is wrong (exit status 2).\n\n"
         "options:\n" +
         DescribeOptions(TraceOptions()) + "\n" + kTraceExitStatusHelp;
}

std::string EntryJson(const TimelineEntry& entry) {
  JsonObject object;
  object.Add("time_ns", static_cast<int64_t>(entry.time_ns)).Add("kind", entry.kind);
  if (entry.baud != 0) {
    object.Add("baud", int64_t{entry.baud}).Add("piece", entry.piece).Add("bytes", entry.bytes);
  } else {
    object.Add("text", entry.text);
  }
  return object.str();
}

}  // namespace

int TraceCommand(int argc, char** argv) {
  Arguments arguments(argc, argv, 1, TraceOptions());
  if (!arguments.ok()) return UsageError("trace", arguments.error());
  if (arguments.Flag("help")) {
    std::fputs(TraceUsage().c_str(), stdout);
    return kExitOk;
  }
  if (arguments.positional().size() != 1) return UsageError("trace", "one trace file, please");
  const bool json = arguments.Flag("json");
  int64_t entries = 0;
  std::string error;
  const bool read = ReadTimelineFile(
      arguments.positional()[0],
      [&](const TimelineEntry& entry) {
        std::puts((json ? EntryJson(entry) : TimelineLine(entry)).c_str());
        ++entries;
        return !Interrupted();
      },
      &error);
  if (!read) NoteCommandFailure(error, arguments.positional()[0]);
  const int status = EndStatus(read ? kExitOk : kExitUsage);
  if (json) {
    JsonObject summary;
    summary.Add("entries", entries);
    std::puts(AddEnd(summary, status).str().c_str());
  }
  std::fflush(stdout);
  ReportEnd("trace", status, "");
  return status;
}

}  // namespace vyn::cli

// vynhw trace FILE.vcd: a line trace (written with --trace) as a timeline.
#include <cstdio>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "timeline.h"

namespace vyn::cli {
namespace {

std::vector<OptionSpec> TraceOptions() { return {{"help", false, "this text"}}; }

std::string TraceUsage() {
  return "usage: vynhw trace FILE.vcd\n\n"
         "Prints a line trace of the simulated terminal (--trace FILE.vcd on the other\n"
         "commands) as a time-ordered list: line edges, register writes by name, the bytes\n"
         "on TXD and RXD grouped into packets with their names, event records and\n"
         "debugger lines, as it reads the trace. A line that no such trace holds ends\n"
         "it with FILE:LINE and what is wrong (exit status 2).\n\n" +
         HelpFooter(TraceOptions());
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
  std::string error;
  const bool read = ReadTimelineFile(
      arguments.positional()[0], [](const std::string& line) { std::printf("%s\n", line.c_str()); },
      &error);
  std::fflush(stdout);
  if (!read) {
    std::fprintf(stderr, "vynhw trace: %s\n", error.c_str());
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace vyn::cli

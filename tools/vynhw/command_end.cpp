/*
 * Lets a stop signal take precedence over the work's own outcome in the exit status, in the
 * message on standard error and in the JSON.
 */
#include "command_end.h"

#include <cstdio>

#include "failure_report.h"
#include "interruption.h"

namespace vyn::cli {

namespace {

// SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
constexpr int kSignalExitBase = 128;

}  // namespace

int EndStatus(int status) { return Interrupted() ? kSignalExitBase + StopSignal() : status; }

void ReportEnd(const char* name, int status, const std::string& why) {
  if (Interrupted()) {
    std::fprintf(stderr, "vynhw %s: interrupted by %s\n", name, StopSignalName());
    return;
  }
  if (status == 0) return;
  if (!why.empty()) std::fprintf(stderr, "vynhw %s: %s\n", name, why.c_str());
  PrintFailureNotes(name);
}

JsonObject& AddEnd(JsonObject& object, int status) {
  if (Interrupted()) {
    object.Add("interrupted", StopSignalName());
  } else {
    // Raw, since Add would take the word as a string value.
    object.AddRaw("interrupted", "null");
  }
  return object.Add("exit_status", int64_t{status}).AddRaw("failures", FailureNotesJson());
}

}  // namespace vyn::cli

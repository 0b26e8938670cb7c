#include "command_end.h"

#include <cstdio>

#include "failure_report.h"
#include "interruption.h"
#include "session.h"

namespace vyn::cli {

namespace {

constexpr int kSignalExitBase = 128;

}  // namespace

int EndStatus(int status) { return Interrupted() ? kSignalExitBase + StopSignal() : status; }

void ReportEnd(const char* name, int status, const std::string& why, const Session* session) {
  if (Interrupted()) {
    std::fprintf(stderr, "vynhw %s: interrupted by %s\n", name, StopSignalName());
    return;
  }
  if (status == 0) return;
  if (!why.empty()) std::fprintf(stderr, "vynhw %s: %s\n", name, why.c_str());
  if (session == nullptr || !session->simulated()) PrintFailureNotes(name);
}

JsonObject& AddEnd(JsonObject& object, int status, const Session* session) {
  if (Interrupted()) {
    object.Add("interrupted", StopSignalName());
  } else {
    object.AddRaw("interrupted", "null");
  }
  const bool noted = session == nullptr || !session->simulated();
  return object.Add("exit_status", int64_t{status})
      .AddRaw("failures", noted ? FailureNotesJson() : std::string("[]"));
}

}  // namespace vyn::cli

// How every command ends: one exit status for the process and for --json
// alike (128 + the signal when a stop signal ended the command), and on
// standard error why it did not do its job, with the causes the backend
// noted.
#pragma once

#include <string>

#include "json.h"

namespace vyn::cli {

// The status the command exits with: the work's own `status`, or 128 + the
// stop signal when one came.
int EndStatus(int status);

// After a stop signal "vynhw NAME: interrupted by SIGINT"; otherwise, when
// `status` is not 0, "vynhw NAME: WHY" (unless `why` is empty) and the causes
// the installed backend noted.
void ReportEnd(const char* name, int status, const std::string& why);

// The fields every command's JSON ends with: interrupted (the signal's name,
// or null), exit_status and failures (the backend's notes).
JsonObject& AddEnd(JsonObject& object, int status);

}  // namespace vyn::cli

// The host backend's failure notes (platform/failure_note.h): what it tried,
// on which path, and the system's reason, so that a tool running on the host
// can tell the user the cause ("cannot open /dev/ttyUSB0: Permission
// denied"). The driver's exports keep their results. Notes are few (the
// first of each kind) and kept for the process; tools read them through the
// diagnostics face.
#pragma once

#include <string>
#include <vector>

#include "platform/failure_note.h"

namespace vyn::platform::host {

using platform::FailedStep;
using platform::FailureNote;

// Records a failure, unless one of the same step, path and error is there.
void NoteFailure(FailedStep step, const std::string& path, int error,
                 const std::string& detail = "");
std::vector<FailureNote> FailureNotes();
void ClearFailureNotes();

}  // namespace vyn::platform::host

// The host backend's failure notes (platform/failure_note.h): what it tried,
// on which path, and the system's reason, so that a tool running on the host
// can tell the user the cause ("cannot open /dev/ttyUSB0: Permission
// denied"). The driver's exports keep their results. Notes are few (the
// first of each kind, at most kMostNotes) and kept for the process; a repeat
// of a note only counts up. Tools read them through the diagnostics face.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/failure_note.h"

namespace vyn::platform::host {

using platform::FailedStep;
using platform::FailureNote;

// Enough for every kind of failure on a few paths; the rest repeat them.
inline constexpr size_t kMostNotes = 16;

// Records a failure, unless one of the same step, path and error is there
// (which then counts up). `detail` empty: the system's text for `error`.
void NoteFailure(FailedStep step, const std::string& path, int error,
                 const std::string& detail = "", const std::string& hint = "");
// Withdraws the notes of `step` on `path`: what they said is no longer so.
void WithdrawFailure(FailedStep step, const std::string& path);
std::vector<FailureNote> FailureNotes();
void ClearFailureNotes();

}  // namespace vyn::platform::host

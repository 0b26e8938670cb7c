// A backend's failure notes as a person reads them: what failed, on which
// path, the system's reason and what was found, and hints: the backend's
// own, from looking at the device, and the tool's, by the kind of failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure_note.h"

namespace vyn::cli {

struct FailureText {
  std::string message;             // "cannot open /dev/ttyUSB0: Permission denied (...)"
  std::vector<std::string> hints;  // empty when none is known
};

FailureText DescribeFailure(const platform::FailureNote& note);

// The command's own hint for the notes of `step`, in place of the tool's
// (read --reconnect need not be told to wait for a device it waited for).
void ReplaceHint(platform::FailedStep step, const std::string& hint);

// A cause the command found itself, not the backend (an input file it cannot
// use): listed after the backend's notes. `error` is the errno value, or 0.
void NoteCommandFailure(const std::string& message, const std::string& path, int error = 0,
                        const std::string& hint = "");

// Every note of the installed backend (none when no backend is installed)
// and of the command, one "vynhw NAME: ..." line each on standard error, with
// a "vynhw NAME:   hint: ..." line per hint.
void PrintFailureNotes(const char* name);
// The same as a JSON array of {message, path, errno, hint}.
std::string FailureNotesJson();

// How many times the engine's line hung up so far.
uint32_t LineHangUps();

}  // namespace vyn::cli

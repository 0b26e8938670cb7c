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

// Every note, one "vynhw NAME: ..." line each on standard error, with a
// "vynhw NAME:   hint: ..." line per hint.
void PrintFailureNotes(const char* name);
// The same as a JSON array of {message, path, errno, hint}.
std::string FailureNotesJson();

// How many times the engine's line hung up so far.
uint32_t LineHangUps();

}  // namespace vyn::cli

// The host backend's failure notes as a person reads them: what failed, on
// which path, the system's reason and what was found, and hints: the
// backend's own, from looking at the device, and the tool's, by the kind of
// failure.
#pragma once

#include <string>
#include <vector>

#include "platform/host/failure_notes.h"

namespace vyn::cli {

struct FailureText {
  std::string message;             // "cannot open /dev/ttyUSB0: Permission denied (...)"
  std::vector<std::string> hints;  // empty when none is known
};

FailureText DescribeFailure(const platform::host::FailureNote& note);

// Every note, one "vynhw NAME: ..." line each on standard error, with a
// "vynhw NAME:   hint: ..." line per hint.
void PrintFailureNotes(const char* name);
// The same as a JSON array of {message, path, errno, hint}.
std::string FailureNotesJson();

// Whether the line hung up, and how many times so far; its device path.
struct HangUps {
  uint32_t count = 0;
  std::string path;
};
HangUps LineHangUps();

}  // namespace vyn::cli

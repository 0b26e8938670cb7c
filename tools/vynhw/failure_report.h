// A backend's failure notes as a person reads them: what failed, on
// which path, the system's reason, and a hint where one is known.
#pragma once

#include <string>
#include <vector>

#include "platform/failure_note.h"

namespace vyn::cli {

struct FailureText {
  std::string message;  // "cannot open /dev/ttyUSB0: Permission denied"
  std::string hint;     // empty when none is known
};

FailureText DescribeFailure(const platform::FailureNote& note);

}  // namespace vyn::cli

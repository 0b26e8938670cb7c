// A run of one of the built tools as a person runs it: a process of its own,
// its exit status and what it printed. The limits are against a hang only,
// far above what a run needs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vyn::test {

// How long a process (the tool, the engine model) may take to start or to
// end, and a whole command.
inline constexpr std::chrono::seconds kProcessStart{5};
inline constexpr std::chrono::seconds kProcessStop{5};
inline constexpr std::chrono::seconds kToolRunLimit{60};

struct ToolRun {
  int status = -1;  // -1: it did not end within its limit
  std::string out;
  std::string err;
};

// Runs `argv` (the program first) with `environment` and waits for its end.
inline ToolRun RunTool(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment = {}) {
  const std::unique_ptr<ChildProcess> tool = ChildProcess::Start(argv, environment);
  if (!tool) return {};
  const std::optional<int> status = tool->Wait(kToolRunLimit);
  return {status.value_or(-1), tool->out(), tool->err()};
}

}  // namespace vyn::test

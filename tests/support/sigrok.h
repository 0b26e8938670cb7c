// sigrok-cli as the trace tests run it: found on the PATH, which it is on a
// CI machine (scripts/setup.sh installs it; with CI=true its absence fails
// the test instead of skipping it), and run on a line trace with the
// project's protocol decoders from the build tree and none installed
// elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::test {

// The program on the PATH, or empty.
std::string FindProgram(const std::string& name);

// sigrok-cli, or empty; `missing_on_ci` is set when it is missing on a CI
// machine, where that is a failure.
std::string FindSigrok(std::string* missing_on_ci);

// Fails the test on a CI machine without sigrok-cli, skips it elsewhere.
#define VYNHW_FIND_SIGROK_OR_SKIP(program)                                             \
  do {                                                                                 \
    std::string missing_on_ci_;                                                        \
    (program) = FindSigrok(&missing_on_ci_);                                           \
    if ((program).empty() && !missing_on_ci_.empty()) FAIL() << missing_on_ci_;        \
    if ((program).empty()) GTEST_SKIP() << "sigrok-cli is not installed: no decoding"; \
  } while (false)

// sigrok-cli's standard output for `trace` with `arguments` (decoder stacks,
// annotations), one string per line. The decoders are the build tree's
// (VYNHW_DECODERS_DIR); the system's and the user's data folders, where an
// installed copy could shadow them, are out of its sight, but for sigrok's
// own decoders. A failing run or a decoder that raises fails the test.
std::vector<std::string> RunSigrok(const std::string& program, const std::string& trace,
                                   const std::vector<std::string>& arguments);

}  // namespace vyn::test

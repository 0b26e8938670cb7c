/*
 * Searches PATH for sigrok-cli, then runs it on a VCD trace as a child process and splits its
 * output into lines. The caller passes the path found into the run, so it must deal with an empty
 * one first. A failed run is recorded as a test failure, yet still returns the lines it has.
 */
#include "support/sigrok.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "support/child_process.h"

namespace vyn::test {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string FindSigrok(std::string* missing_on_ci) {
  const std::string program = FindProgram("sigrok-cli");
  // Written only when the program is missing, so the caller's string must start out empty.
  if (program.empty()) {
    const char* ci = std::getenv("CI");
    *missing_on_ci = ci != nullptr && std::string(ci) == "true"
                         ? "sigrok-cli is missing on a CI machine: scripts/setup.sh installs it"
                         : "";
  }
  return program;
}

std::vector<std::string> RunSigrok(const std::string& program, const std::string& trace,
                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {program, "-I", "vcd", "-i", trace};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // No bytecode written into the build tree's decoders either.
  std::vector<std::string> environment = {
      "XDG_DATA_DIRS=/nonexistent", "XDG_DATA_HOME=/nonexistent", "PYTHONDONTWRITEBYTECODE=1"};
#ifdef VYNHW_DECODERS_DIR
  // Joined at compile time, so the macro must be a string literal.
  environment.emplace_back("SIGROKDECODE_DIR=" VYNHW_DECODERS_DIR);
#endif
  auto child = ChildProcess::Start(argv, environment);
  std::vector<std::string> lines;
  if (child == nullptr) {
    ADD_FAILURE() << "cannot start " << program;
    return lines;
  }
  const std::optional<int> status = child->Wait(std::chrono::seconds(60));
  // An empty status, from a wait that ran out, is unequal to 0 and fails here too.
  EXPECT_EQ(status, 0) << child->err();
  // A decoder that raises is reported on standard error, and sigrok-cli still exits 0.
  EXPECT_EQ(child->err().find("Traceback"), std::string::npos) << child->err();
  std::stringstream out(child->out());
  // "a\nb\n" gives two lines, with no empty one at the end.
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

}  // namespace vyn::test

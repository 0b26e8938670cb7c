// The whole host path in real time, with three processes: vynhw-engine on a
// pseudo-terminal, watching the power and trigger lines in a window folder
// of the test's own; a caller that loads libVynHw.so with the host backend
// chosen by a settings file; and the vynhw tool. Every process runs under a
// deadline and is killed and reaped in every path.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VynHw.h"
#include "host/host_test.h"
#include "support/child_process.h"

namespace vyn::test {

using namespace std::chrono_literals;

// What the caller reported for one step.
struct CallerStep {
  int result = -1;
  double ms = 0;
};

// The caller's report: its steps by name (in order, since a step may repeat)
// and the other lines by their first word.
struct CallerReport {
  std::vector<std::pair<std::string, CallerStep>> steps;
  std::map<std::string, std::vector<std::string>> lines;

  // The first step of that name; result -1 when there was none.
  CallerStep Step(const std::string& name) const {
    for (const auto& [step_name, step] : steps) {
      if (step_name == name) return step;
    }
    return {};
  }
};

inline CallerReport ParseCallerReport(const std::string& out) {
  CallerReport report;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "step") {
      std::string name;
      CallerStep step;
      words >> name >> step.result >> step.ms;
      report.steps.emplace_back(name, step);
    } else if (!first.empty()) {
      std::string rest;
      std::getline(words >> std::ws, rest);
      report.lines[first].push_back(rest);
    }
  }
  return report;
}

// In sanitizer builds the leak checker's runtime crashes on the dynamic TLS
// of a library loaded with dlopen once its threads are running (clang 14);
// the caller leaves leak checking to the other programs.
inline std::string CallerAsanOptions() {
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + std::string(asan_options != nullptr ? asan_options : "") +
         ":detect_leaks=0";
}

// How the engine runs: its lifetime, its own safety net should the test
// itself die, and whether it logs every packet (the log fills its pipe
// unless the test reads it now and then, as StopEngine does: a long run
// leaves it off).
struct EngineRun {
  std::string lifetime_seconds = "90";
  bool verbose = true;
};

class HostIntegrationTest : public ::testing::Test {
 protected:
  static constexpr auto kEngineStart = 5s;
  static constexpr auto kCallerRun = 30s;
  static constexpr auto kToolRun = 20s;
  static constexpr auto kEngineStop = 5s;

  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  void TearDown() override {
    if (engine_) StopEngine();
  }

  // Starts vynhw-engine with the scenario text and writes the settings file
  // that makes the library use it.
  void StartEngine(const std::string& scenario = "", const EngineRun& run = {}) {
    const std::string scenario_path = folder_.path() + "/engine.scn";
    WriteFile(scenario_path, scenario);
    std::vector<std::string> argv = {VYNHW_ENGINE_PROGRAM, "--windows",   MemoryFolder(),
                                     "--scenario",         scenario_path, "--exit-after",
                                     run.lifetime_seconds};
    if (run.verbose) argv.push_back("--verbose");
    engine_ = ChildProcess::Start(argv);
    ASSERT_NE(engine_, nullptr) << "cannot start " << VYNHW_ENGINE_PROGRAM;
    const std::optional<std::string> pty = engine_->ReadLine(kEngineStart);
    ASSERT_TRUE(pty.has_value()) << "no pseudo-terminal from the engine: " << engine_->err();
    pty_ = *pty;
    WriteFile(SettingsPath(),
              "backend = host\n"
              "[host]\n"
              "serial.COM3 = " +
                  pty_ +
                  "\n"
                  "serial.assume_cts = yes\n"
                  "memory.folder = " +
                  MemoryFolder() +
                  "\n"
                  "files.folder = " +
                  folder_.path() +
                  "/files\n"
                  "debug.output = file:" +
                  folder_.path() + "/debug.log\n");
  }

  // Ends the engine and returns what it logged.
  std::string StopEngine() {
    const std::optional<int> status = engine_->Terminate(kEngineStop);
    EXPECT_EQ(status, 0) << "the engine did not end cleanly: " << engine_->err();
    std::string log = engine_->err();
    engine_.reset();
    return log;
  }

  // Runs a program with the settings file and waits for it to end.
  std::unique_ptr<ChildProcess> Run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit, int* status,
                                    std::vector<std::string> environment = {}) {
    environment.push_back("VYNHW_SETTINGS=" + SettingsPath());
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(argv, environment);
    EXPECT_NE(child, nullptr) << "cannot start " << argv[0];
    if (!child) return child;
    const std::optional<int> exit_status = child->Wait(limit);
    EXPECT_TRUE(exit_status.has_value())
        << argv[0] << " did not end in time or crashed; it wrote:\n"
        << child->out() << child->err();
    *status = exit_status.value_or(-1);
    return child;
  }

  CallerReport RunCaller(const std::vector<std::string>& options = {},
                         std::chrono::milliseconds limit = kCallerRun) {
    std::vector<std::string> argv = {VYNHW_HOST_CALLER, VYNHW_SHARED_LIBRARY};
    argv.insert(argv.end(), options.begin(), options.end());
    int status = -1;
    const std::unique_ptr<ChildProcess> caller = Run(argv, limit, &status, {CallerAsanOptions()});
    if (!caller) return {};
    EXPECT_EQ(status, 0) << caller->err();
    return ParseCallerReport(caller->out());
  }

  // Runs vynhw with the arguments; its standard output.
  std::string RunTool(const std::vector<std::string>& arguments, int* status) {
    std::vector<std::string> argv = {VYNHW_TOOL_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::unique_ptr<ChildProcess> tool = Run(argv, kToolRun, status);
    return tool ? tool->out() : std::string();
  }

  std::string MemoryFolder() const { return folder_.path() + "/memory"; }
  std::string SettingsPath() const { return folder_.path() + "/settings.conf"; }
  const std::string& pty() const { return pty_; }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }

 private:
  TempFolder folder_;
  std::unique_ptr<ChildProcess> engine_;
  std::string pty_;
};

}  // namespace vyn::test

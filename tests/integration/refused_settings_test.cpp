// Settings the library cannot run on: an unknown backend, a settings file
// that cannot be read, one with a line it would have to skip, or a scenario
// for the simulated terminal that cannot be used. A caller that asked for its engine
// on a real port must not find the simulated terminal answering instead: LSCHwInit fails, and a
// debugger line naming the file, line and key says why, where the settings send the debugger
// output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "host_integration.h"
#include "support/child_process.h"

namespace vyn::test {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RefusedSettings, InitFailsAndSaysWhyWhereTheDebuggerOutputGoes) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string settings = folder.path() + "/reader.conf";
  const std::string missing = folder.path() + "/missing.conf";
  const std::string debug_file = folder.path() + "/debug.log";
  const std::string to_file = "[host]\ndebug.output = file:debug.log\n";
  struct Case {
    const char* what;
    std::string text;  // of the settings file
    std::vector<std::string> environment;
    int init_result;
    std::string line;  // the refusal's debugger line, "" for none
    bool on_stderr;    // else in the debug file
  };
  const Case kCases[] = {
      {"unknown backend",
       "backend = hots\n" + to_file,
       {"VYNHW_SETTINGS=" + settings},
       1,
       "Excep@K,1,[VYN] settings: " + settings +
           ":1: backend: expected sim or host, not 'hots'\r\n",
       false},
      {"unknown backend from the environment",
       to_file,
       {"VYNHW_SETTINGS=" + settings, "VYNHW_BACKEND=hots"},
       1,
       "Excep@K,1,[VYN] settings: VYNHW_BACKEND: backend: expected sim or host, not 'hots'\r\n",
       false},
      {"settings file missing",
       "",
       {"VYNHW_SETTINGS=" + missing},
       1,
       "Excep@K,1,[VYN] settings: " + missing + ": No such file or directory\r\n",
       true},
      {"a misspelt key, which would leave CTS unassumed",
       "backend = host\n" + to_file + "serial.asume_cts = yes\n",
       {"VYNHW_SETTINGS=" + settings},
       1,
       "Excep@K,1,[VYN] settings: " + settings + ":4: unknown key 'serial.asume_cts' in [host]\r\n",
       false},
      {"a scenario that cannot be read, which would leave the default engine answering",
       "backend = sim\n[sim]\nscenario = missing.scn\n" + to_file,
       {"VYNHW_SETTINGS=" + settings},
       1,
       "Excep@K,1,[VYN] settings: scenario " + folder.path() +
           "/missing.scn: No such file or directory\r\n",
       false},
      {"a backend in capitals",
       "backend = SIM\n" + to_file,
       {"VYNHW_SETTINGS=" + settings},
       0,
       "",
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(debug_file);
    std::ofstream(settings) << c.text;
    std::vector<std::string> environment = c.environment;
    environment.push_back(CallerAsanOptions());
    const std::unique_ptr<ChildProcess> caller =
        ChildProcess::Start({VYNHW_HOST_CALLER, VYNHW_SHARED_LIBRARY}, environment);
    ASSERT_NE(caller, nullptr);
    ASSERT_EQ(caller->Wait(std::chrono::seconds(30)), 0) << caller->err();
    const CallerReport report = ParseCallerReport(caller->out());
    EXPECT_EQ(report.Step("init").result, c.init_result);
    const std::string debug_lines = c.on_stderr ? caller->err() : ReadWhole(debug_file);
    if (c.line.empty()) {
      EXPECT_EQ(debug_lines.find("settings:"), std::string::npos) << debug_lines;
    } else {
      EXPECT_NE(debug_lines.find(c.line), std::string::npos) << debug_lines;
      EXPECT_EQ(report.lines.count("revision") ? report.lines.at("revision").front() : "", "")
          << "no terminal answered";
    }
  }
}

}  // namespace
}  // namespace vyn::test

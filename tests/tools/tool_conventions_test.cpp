// vynhw as a command-line tool: its conventions (help, version, options,
// numbers, usage errors), its exit statuses, the settings it refuses and
// honours, and how long its reads take, on the simulated terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "support/child_process.h"
#include "support/tool_run.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the built program as a child and judges it by its exit status and its two output streams.
// GoogleTest makes a new fixture for each test, so file names such as bad.conf can repeat between
// tests without clashing.
class ToolConventionsTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the file is complete before a
  // tool is started on it. Writing a name again replaces the earlier content, which the loops over
  // cases rely on.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // The tool with `arguments`, without the caller's settings unless
  // `settings` names a file.
  ToolRun Tool(std::vector<std::string> arguments, const std::string& settings = "") {
    // The program's path takes the first place, as in any argument vector; the tests give only
    // what follows it.
    arguments.insert(arguments.begin(), VYNHW_TOOL_PROGRAM);
    std::vector<std::string> environment;
    if (!settings.empty()) environment.push_back("VYNHW_SETTINGS=" + settings);
    return RunTool(arguments, environment);
  }

  TempFolder folder_;
};

TEST_F(ToolConventionsTest, HelpVersionAndUsageErrorsFollowTheConventions) {
  const char* const commands[] = {"info",      "log",    "read", "scantest",
                                  "calibrate", "eeprom", "flash"};
  // Both spellings of the help option must give the same kind of answer for each command: usage on
  // standard output, and status 0, since asking for help is no error.
  for (const char* command : commands) {
    for (const char* help : {"-h", "--help"}) {
      const ToolRun run = Tool({command, help});
      EXPECT_EQ(run.status, 0) << command << " " << help;
      EXPECT_THAT(run.out, StartsWith(std::string("usage: vynhw ") + command));
      EXPECT_THAT(run.out, HasSubstr("exit status:\n  0    the command did its job\n"));
    }
  }
  struct VersionCase {
    const char* program;
    std::vector<std::string> arguments;
  };
  // The option works before a command and after one, and on the engine's program as well as on the
  // tool.
  const VersionCase versions[] = {
      {VYNHW_TOOL_PROGRAM, {"--version"}},         {VYNHW_TOOL_PROGRAM, {"-V"}},
      {VYNHW_TOOL_PROGRAM, {"read", "--version"}}, {VYNHW_TOOL_PROGRAM, {"info", "-V"}},
      {VYNHW_ENGINE_PROGRAM, {"--version"}},       {VYNHW_ENGINE_PROGRAM, {"-V"}},
  };
  for (const VersionCase& c : versions) {
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), c.program);
    const ToolRun version = RunTool(argv);
    const std::string name = std::filesystem::path(c.program).filename().string();
    EXPECT_EQ(version.status, 0) << name << " " << c.arguments.back();
    // regex_match wants the whole output to fit, so a further line or a warning on standard output
    // fails. The name is taken from the program's path, so 'read --version' must still answer with
    // the program's name and not the command's.
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex(name + " [0-9.]+ \\(library [0-9.]+, engine model .+\\)\n")))
        << version.out;
  }
  EXPECT_EQ(Tool({"help", "read"}).out, Tool({"read", "--help"}).out);
  EXPECT_THAT(Tool({"help"}).out, StartsWith("usage: vynhw <command>"));

  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the one line on standard error
  };
  // After '--' an option's name is a plain argument, which is why '--count' is unexpected there.
  // '08x' has a tail and ' 2' a leading blank, both of which a lenient number parser such as
  // strtol would let through. The last row has no arguments at all.
  const Case usage_errors[] = {
      {{"read", "--bogus"}, "vynhw read: unknown option --bogus (see 'vynhw read --help')\n"},
      {{"read", "--", "--count"},
       "vynhw read: unexpected argument '--count' (see 'vynhw read --help')\n"},
      {{"read", "--count", "08x"},
       "vynhw read: --count wants a number, not '08x' (see 'vynhw read --help')\n"},
      {{"read", "--count", " 2"},
       "vynhw read: --count wants a number, not ' 2' (see 'vynhw read --help')\n"},
      {{"read", "--timeout", "0"},
       "vynhw read: --timeout wants 1 to 600000 (see 'vynhw read --help')\n"},
      {{"frobnicate"}, "vynhw: unknown command 'frobnicate' (see 'vynhw --help')\n"},
      {{"help", "frobnicate"}, "vynhw: unknown command 'frobnicate' (see 'vynhw --help')\n"},
      {{}, "vynhw: a command is missing (see 'vynhw --help')\n"},
  };
  for (const Case& c : usage_errors) {
    const ToolRun run = Tool(c.arguments);
    // Status 2 sets a wrong call apart from work that failed, which exits 1. The message is
    // compared whole, and standard output must stay empty so that a script reading it gets nothing
    // to mistake for a result.
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ToolConventionsTest, NumbersAreDecimalUnlessHexadecimal) {
  // 010 is ten reads, not eight; 0x0C is twelve.
  EXPECT_THAT(Tool({"read", "--count", "010"}).out, HasSubstr("\n10 reads: "));
  // The newline before the number ties it to the start of a line, so that a count such as 112
  // would not pass for 12.
  EXPECT_THAT(Tool({"read", "--count", "0x0C"}).out, HasSubstr("\n12 reads: "));
}

TEST_F(ToolConventionsTest, SettingsThatCannotWorkStopEveryCommand) {
  struct Case {
    std::string text;
    std::string error;  // after "vynhw: FILE:"
  };
  const Case cases[] = {
      {"backend = hots\n", "1: backend: expected sim or host, not 'hots'"},
      {"[host]\nserial.asume_cts = yes\n", "2: unknown key 'serial.asume_cts' in [host]"},
      {"[hots]\n", "1: unknown section [hots]"},
  };
  for (const Case& c : cases) {
    const std::string settings = Write("bad.conf", c.text);
    for (const char* command : {"info", "read", "log"}) {
      // The commands are given no arguments that could be wrong, so the status of 2 comes from the
      // settings alone.
      const ToolRun run = Tool({command}, settings);
      EXPECT_EQ(run.status, 2) << command << ": " << c.text;
      EXPECT_THAT(run.err, HasSubstr("vynhw: " + settings + ":" + c.error + "\n"));
      EXPECT_EQ(run.out, "");
    }
    // The doctor names the problem, and brings up nothing the library itself
    // would not.
    const ToolRun doctor = Tool({"doctor"}, settings);
    // Unlike the other commands, the doctor treats bad settings as a finding: it reports them on
    // standard output, once as the failed check and once as the reason no bring-up was tried, and
    // exits 1 instead of 2.
    EXPECT_EQ(doctor.status, 1) << c.text;
    EXPECT_THAT(doctor.out, HasSubstr("fail  settings       " + settings + ":" + c.error + "\n"));
    EXPECT_THAT(doctor.out,
                HasSubstr("fail  bring-up       not tried: the library refuses these settings "
                          "(LSCHwInit returns 1): " +
                          settings + ":" + c.error + "\n"));
  }
}

TEST_F(ToolConventionsTest, EveryCommandRunsTheScenarioTheSettingsName) {
  Write("mine.scn",
        "[engine]\nrevision = \"Ver. TM10J02\"  # mine\n[barcode]\ncode_type = 0x02\n"
        "data = a123b\n");
  // Both files go to the same folder, so the bare name mine.scn leads to the scenario beside the
  // settings. The remarks after '#' and ';' must not become part of the values, and the quotes in
  // the scenario do not show up in the revision printed below.
  const std::string settings = Write("vynhw.conf", "[sim]\nscenario = mine.scn ; relative\n");
  const ToolRun info = Tool({"info"}, settings);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_THAT(info.out, HasSubstr("revision:          Ver. TM10J02\n"));

  const ToolRun read = Tool({"read"}, settings);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("backend:               simulated terminal\n"));
  EXPECT_THAT(read.out, HasSubstr("engine:                simulated engine\n")) << "not the demo";
  EXPECT_THAT(read.out, HasSubstr("configuration:         default\n"));
  EXPECT_THAT(read.out, HasSubstr("\n1 read: 1 delivered,"));

  // The two scenarios differ in their revision, TM10J02 against TM10J07, so the printed one tells
  // which file was used.
  const std::string other = Write("other.scn", "[engine]\nrevision = \"Ver. TM10J07\"\n");
  EXPECT_THAT(Tool({"info", "--scenario", other}, settings).out,
              HasSubstr("revision:          Ver. TM10J07\n"))
      << "--scenario wins over the settings";
}

TEST_F(ToolConventionsTest, FailedWorkExitsOne) {
  const std::string silent = Write("silent.scn", "[engine.faults]\nsilent = yes\n");
  // The engine in this scenario works but has no barcode before it, so its reads are made and come
  // back with nothing. That is a different failure from the silent engine, which never comes up.
  const std::string empty = Write("empty.scn", "[engine]\nscan_time_ms = 40\n");
  const ToolRun info = Tool({"info", "--scenario", silent});
  EXPECT_EQ(info.status, 1);
  EXPECT_THAT(info.out, HasSubstr("engine works:      no\n"));
  EXPECT_THAT(info.err, HasSubstr("vynhw info: the engine does not work\n"));
  EXPECT_THAT(Tool({"info", "--scenario", silent, "--json"}).out,
              HasSubstr("\"engine_works\":false,"));

  // Both reads were attempted, so they are counted, but with none delivered the run still counts
  // as failed. The status in the JSON has to agree with the one the process exits with.
  const ToolRun read = Tool({"read", "--scenario", empty, "--count", "2", "--json"});
  EXPECT_EQ(read.status, 1);
  EXPECT_THAT(read.out, HasSubstr("{\"reads\":2,\"delivered\":0,"));
  EXPECT_THAT(read.out, HasSubstr("\"exit_status\":1,"));
  EXPECT_THAT(read.err, HasSubstr("vynhw read: no read was delivered\n"));

  // An engine that never came up has its port closed, and its reads would
  // not move the simulated clock: they are not attempted.
  const std::string gapless = Write("gapless.scn", "[engine]\npacket_gap_ms = 0\n");
  // Three reads are asked for and none is counted, which shows that the loop was not entered. With
  // the empty scenario above, the same command counts its reads.
  for (const std::string& dead : {silent, gapless}) {
    const ToolRun dead_read =
        Tool({"read", "--scenario", dead, "--count", "3", "--timeout", "200"});
    EXPECT_EQ(dead_read.status, 1) << dead;
    EXPECT_THAT(dead_read.out, HasSubstr("\n0 reads: 0 delivered,"));
    EXPECT_EQ(
        dead_read.err,
        "vynhw read: the engine does not work (its bring-up failed): no read was attempted\n");
  }
}

TEST_F(ToolConventionsTest, ServiceCommandsSayWhyTheyFailed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The scenario files are written while this array is built, so they exist before the first run.
  // The calibration case asks twice for a result that its scenario spaces at 5000 ms, so the two
  // calls run out first.
  const Case cases[] = {
      {{"scantest", "--selector", "9"},
       "vynhw scantest: LSCHwScanTest refused the test with -2: selector 9 is not one of 1..8\n"},
      {{"calibrate", "--polls", "2", "--scenario",
        Write("slow.scn",
              "[engine.calibration]\n"
              "interval_ms = 5000\n")},
       "vynhw calibrate: no calibration result after 2 calls (the last returned 2)\n"},
      {{"eeprom", "--scenario", Write("bare.scn", "[eeprom]\npresent = no\n")},
       "vynhw eeprom: the swing parameters could not be read (LSCHwGetEepromSwingParam "
       "returned 8)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments[0];
    EXPECT_EQ(run.err, c.error);
    // The same arguments run a second time with --json. The closing part must carry status 1 there
    // too; its failures list stays empty for these cases.
    std::vector<std::string> json = c.arguments;
    json.push_back("--json");
    EXPECT_THAT(Tool(json).out,
                HasSubstr("\"interrupted\":null,\"exit_status\":1,\"failures\":[]}"))
        << c.arguments[0];
  }
}

TEST_F(ToolConventionsTest, TheDefaultEngineHonoursTheEnablesOfTheConfiguration) {
  // One barcode is of the type the configuration disables and one is not, so a single run shows
  // both outcomes: the disabled one counts as a read without a result and ABC1 is delivered. No
  // --count is given; the two reads match the scenario's two barcodes, as one barcode gives one
  // read with mine.scn above.
  const std::string scenario = Write("two.scn",
                                     "[barcode]\ncode_type = 0x02\ndata = a40156b\n"
                                     "[barcode]\ncode_type = 0x01\ndata = ABC1\n");
  const std::string configuration = Write("no-codabar.cfg", "disable = codabar  # as the guide\n");
  const ToolRun run = Tool({"read", "--scenario", scenario, "--config", configuration});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n2 reads: 1 delivered, 0 rejected, 0 power-cycled, 1 without"))
      << run.out;
  EXPECT_THAT(run.out, HasSubstr("*ABC1*")) << "the default configuration keeps the check";
}

TEST_F(ToolConventionsTest, ThePortLogHoldsEveryExchangeNotOnlyTheBringUp) {
  const std::string log = folder_.path() + "/port.log";
  const ToolRun run = Tool({"read", "--count", "2", "--port-log", log, "--verbose"});
  EXPECT_EQ(run.status, 0) << run.err;
  // RunTool has already returned the exit status at this point, so the log is read after the tool
  // has ended.
  const std::string text = ReadWholeFile(log);
  // The speed command opens the bring-up; the two reads' decode packets and
  // their acknowledgements come after it.
  EXPECT_TRUE(std::regex_search(text, std::regex("^ +[0-9.]+ send:07 C6 04 00 FF 9C 11 FD 83\n")))
      << text;
  // The pattern lets only the rest of the packet's own line stand before the newline, so the
  // acknowledgement has to be the very next entry in the log.
  EXPECT_TRUE(std::regex_search(
      text, std::regex("recv:13 F3 00 00 01 56 59 4E 34 32 38[ 0-9A-F]*\n +[0-9.]+ send:04 D0")))
      << "the first read's Code 39 packet, acknowledged";
  EXPECT_THAT(text, HasSubstr("recv:15 F3 00 00 02 61 34 30"));
  EXPECT_TRUE(std::regex_search(run.err, std::regex("vynhw: +[0-9.]+ ms recv:15 F3 00 00 02")))
      << "--verbose shows the same trace on standard error";
  // The name follows the last byte after two blanks. The check on the file further down makes sure
  // that this addition stays on standard error.
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("vynhw: +[0-9.]+ ms send:07 C6 04 00 FF 9C 11 FD 83  parameter send\n")))
      << "with each packet's name after its bytes";
  EXPECT_TRUE(
      std::regex_search(run.err, std::regex("recv:15 F3 00 00 02[ 0-9A-F]*  decode data\n")));
  EXPECT_THAT(text, Not(HasSubstr("decode data"))) << "the log file keeps its lines as they stand";
}

// The read loop asks again at once, each call waiting for the engine's first
// byte itself: a read costs the scan and the exchange of the decode packet
// (its bytes, the handshake, the acknowledgement), with no poll interval on
// top, whatever the scan time.
class ReadTimeTest : public ToolConventionsTest {
 protected:
  // The read_ms of three reads with this scan time.
  std::vector<double> ReadTimes(int scan_ms) {
    // repeat_barcodes lets the single barcode serve all three reads. The file is written anew on
    // each call, so a caller can go through many scan times with the same name.
    const std::string scenario = Write(
        "scan.scn", "[engine]\nrepeat_barcodes = yes\nscan_time_ms = " + std::to_string(scan_ms) +
                        "\n[barcode]\ncode_type = 0x01\ndata = ABC1\n");
    const ToolRun run = Tool({"read", "--scenario", scenario, "--count", "3", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<double> times;
    const std::regex read_ms("\"read_ms\":([0-9.]+)");
    // The iterator refers to the text it searches, so `run` must outlive the loop. Exactly three
    // matches also means that no other part of the JSON has a field spelt read_ms.
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), read_ms);
         it != std::sregex_iterator(); ++it) {
      times.push_back(std::stod((*it)[1]));
    }
    EXPECT_EQ(times.size(), 3u);
    return times;
  }
};

TEST_F(ReadTimeTest, AReadCostsTheScanAndThePacketWhateverTheScanTime) {
  // Seventeen bytes of packet and six of acknowledgement at 115200 bit/s
  // are 2 ms; the handshake adds little.
  constexpr double kLongestExchangeMs = 4.0;
  // With a scan of 1 ms, what is left of the read's time is the exchange. It is checked against a
  // fixed limit first, because a wait hidden in this baseline would otherwise be allowed to every
  // scan time below.
  const double exchange_ms = ReadTimes(1).front() - 1;
  EXPECT_GT(exchange_ms, 0.0);
  EXPECT_LE(exchange_ms, kLongestExchangeMs);
  for (const int scan_ms : {2, 40, 100, 123, 250, 700, 1500}) {
    for (const double ms : ReadTimes(scan_ms)) {
      EXPECT_GE(ms, scan_ms);
      // The limit is the scan plus the measured exchange, with one percent to spare. For a scan of
      // 40 ms and an exchange of 2.5 ms it is 42.925 ms, so a poll interval of even a few
      // milliseconds would show.
      EXPECT_LE(ms, (scan_ms + exchange_ms) * 1.01) << "scan " << scan_ms << " ms";
    }
  }
}

// The demo installs what the build needs and not the test toolchain; the
// test command installs all of it. Each script's own call of the setup
// script is asked which packages it would install.
TEST(SetupScriptTest, TheDemoInstallsTheBuildAloneAndTheTestsEverything) {
  const std::vector<std::string> build_only = {"cmake", "ninja-build", "g++", "libgtest-dev",
                                               "libgmock-dev"};
  const std::vector<std::string> for_tests = {
      "clang", "libclang-rt-dev",         "libbenchmark-dev", "sigrok-cli", "pkgconf", "mingw-w64",
      "wine",  "g++-arm-linux-gnueabihf", "qemu-user-static"};
  // Finds the script's call of setup.sh and runs it again with --list put in front of the call's
  // own arguments, so the answer follows whatever the script really passes.
  const auto packages_of = [](const std::string& script) {
    std::istringstream lines(ReadWholeFile(std::string(VYNHW_SOURCE_DIR) + "/scripts/" + script));
    std::string call;
    for (std::string line; std::getline(lines, line);) {
      // Only a call at the very start of a line is found, not an indented one or one after another
      // command; with several, the last is taken.
      if (line.rfind("scripts/setup.sh", 0) == 0) call = line;
    }
    EXPECT_FALSE(call.empty()) << script << " calls no setup";
    const std::unique_ptr<ChildProcess> list = ChildProcess::Start(
        {"/bin/bash", "-c",
         "cd '" VYNHW_SOURCE_DIR "' && " +
             call.replace(0, std::string("scripts/setup.sh").size(), "scripts/setup.sh --list")});
    EXPECT_NE(list, nullptr);
    // An EXPECT does not stop the function, and an ASSERT cannot be used in a lambda that returns
    // a value, so the null case leaves by hand before the pointer is used.
    if (list == nullptr) return std::string();
    EXPECT_EQ(list->Wait(kToolRunLimit), 0) << list->err();
    // The newline in front lets the first package be searched for like the others, as a whole
    // line. That keeps 'g++' from matching in 'g++-arm-linux-gnueabihf' and 'clang' in
    // 'libclang-rt-dev'.
    return "\n" + list->out();
  };
  const std::string demo = packages_of("demo.sh");
  const std::string all = packages_of("test.sh");
  for (const std::string& package : build_only) {
    EXPECT_THAT(demo, HasSubstr("\n" + package + "\n"));
    EXPECT_THAT(all, HasSubstr("\n" + package + "\n"));
  }
  for (const std::string& package : for_tests) {
    // The test packages must be missing from the demo's list and present in the other; the second
    // check also shows that their names are spelt as setup.sh prints them.
    EXPECT_THAT(demo, Not(HasSubstr("\n" + package + "\n"))) << "the demo does not test";
    EXPECT_THAT(all, HasSubstr("\n" + package + "\n"));
  }
}

}  // namespace
}  // namespace vyn::test

// vynhw: the library's command-line face. It calls the exports exactly as a
// reader library would, on the simulated terminal unless told otherwise.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "interruption.h"
#include "platform/settings.h"
#include "version.h"

namespace vyn::cli {
namespace {

constexpr Command kCommands[] = {
    {"info", "start the library and report the terminal, the engine and its revision", InfoCommand},
    {"log", "print the event ring in shared RAM, newest record first", LogCommand},
    {"read", "read barcodes as a caller does and show what the library delivers", ReadCommand},
    {"scantest", "run one scan test and show its read records", ScanTestCommand},
    {"calibrate", "run one laser calibration and show its twelve values", CalibrateCommand},
    {"eeprom", "read the EEPROM-held swing parameters and model flag", EepromCommand},
    {"flash", "replace the engine's firmware with an image and report the new revision",
     FlashCommand},
    {"trace", "print a line trace (--trace FILE.vcd) as a timeline", TraceCommand},
    {"replay", "replay a recorded session (--record FILE) on the simulated terminal",
     ReplayCommand},
};

constexpr int kSignalExitBase = 128;

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: vynhw <command> [options]\n"
      "       vynhw --version | --help\n\ncommands:\n",
      out);
  for (const Command& command : kCommands)
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out,
               "\n'vynhw <command> --help' describes a command's options.\n"
               "Settings come from the file named by VYNHW_SETTINGS (see the README).\n\n%s",
               kExitStatusHelp);
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageError(nullptr, "a command is missing");
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    PrintVersion("vynhw");
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (!platform::ProcessSettingsErrors().empty()) {
      std::fputs("vynhw: the settings above cannot be used; mend them first\n", stderr);
      return kExitUsage;
    }
    return command.run(argc - 1, argv + 1);
  }
  return UsageError(nullptr, "unknown command '" + name + "'");
}

}  // namespace

std::string HelpFooter(const std::vector<OptionSpec>& options) {
  return "options:\n" + DescribeOptions(options) + "\n" + kExitStatusHelp;
}

int UsageError(const char* name, const std::string& message) {
  const std::string who = name == nullptr ? "vynhw" : std::string("vynhw ") + name;
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", who.c_str(), message.c_str(), who.c_str());
  return kExitUsage;
}

}  // namespace vyn::cli

int main(int argc, char** argv) {
  using namespace vyn::cli;
  CatchStopSignals();
  int status = kExitFailed;
  try {
    status = Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vynhw: %s\n", e.what());
  } catch (...) {
    std::fputs("vynhw: an unexpected failure\n", stderr);
  }
  std::fflush(stdout);
  return Interrupted() ? kSignalExitBase + StopSignal() : status;
}

// vynhw: the library's command-line face. It calls the exports exactly as a
// reader library would, on the simulated terminal unless told otherwise.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "command_end.h"
#include "commands.h"
#include "interruption.h"
#include "platform/settings.h"
#include "version.h"

namespace vyn::cli {
namespace {

// Both the usage text and FindCommand read this table, so a new row is listed, in this order, and
// can be run at once. The trailing true exempts doctor from the settings check in Run.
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
    {"doctor", "check the line to the engine and say what to mend", DoctorCommand, true},
};

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: vynhw <command> [options]\n"
      "       vynhw help [<command>] | --help | --version\n\ncommands:\n",
      out);
  // The name column is ten wide; calibrate, the longest name, has nine letters. A name longer than
  // ten would push its summary out of line.
  for (const Command& command : kCommands)
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out,
               "\n'vynhw help <command>' or 'vynhw <command> --help' describes a command's\n"
               "options. Settings come from the file named by VYNHW_SETTINGS (see the\n"
               "README).\n\n%s",
               kExitStatusHelp);
}

bool IsVersionOption(const std::string& word) { return word == "--version" || word == "-V"; }

// Whether the command's options ask for the version: -V or --version before
// a "--" that ends them.
bool AsksForVersion(int argc, char** argv) {
  // The command itself stands at 1, so its options start at 2. In "vynhw read -- -V" the loop ends
  // at the "--" and the -V is not seen.
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (IsVersionOption(argv[i])) return true;
  }
  return false;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// The order of the checks decides what still works: general help and the version are answered
// before the settings are looked at, so settings that cannot be used do not block them.
int Run(int argc, char** argv) {
  if (argc < 2) return UsageError(nullptr, "a command is missing");
  const std::string name = argv[1];
  if (name == "help" && argc > 2) {
    // "vynhw help read" is "vynhw read --help".
    const Command* command = FindCommand(argv[2]);
    if (command == nullptr)
      return UsageError(nullptr, "unknown command '" + std::string(argv[2]) + "'");
    // A command takes its words as char**, so the option needs a writable array rather than a
    // literal. The closing null is not counted in the 2, just as in main's own argv.
    char help[] = "--help";
    char* help_argv[] = {argv[2], help, nullptr};
    return command->run(2, help_argv);
  }
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (IsVersionOption(name)) {
    PrintVersion("vynhw");
    return kExitOk;
  }
  const Command* command = FindCommand(name);
  if (command == nullptr) return UsageError(nullptr, "unknown command '" + name + "'");
  // Comes after the lookup, so -V behind an unknown command is still a usage error.
  if (AsksForVersion(argc, argv)) {
    PrintVersion("vynhw");
    return kExitOk;
  }
  if (!command->checks_settings && !platform::ProcessSettingsErrors().empty()) {
    std::fputs("vynhw: the settings above cannot be used; mend them first\n", stderr);
    return kExitUsage;
  }
  // The command sees its own name as argv[0]: "vynhw log --count 5" has an argc of 4 and hands on
  // 3 words, starting at "log".
  return command->run(argc - 1, argv + 1);
}

}  // namespace

std::string HelpFooter(const std::vector<OptionSpec>& options) {
  return "options:\n" + DescribeOptions(options) + "\n" + kExitStatusHelp;
}

// With a null name the message speaks for the tool and points to 'vynhw --help'; with "log" it
// points to 'vynhw log --help'. The status is returned so that a caller can report and leave in
// one statement.
int UsageError(const char* name, const std::string& message) {
  const std::string who = name == nullptr ? "vynhw" : std::string("vynhw ") + name;
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", who.c_str(), message.c_str(), who.c_str());
  return kExitUsage;
}

}  // namespace vyn::cli

int main(int argc, char** argv) {
  using namespace vyn::cli;
  // Must come before Run: until the handler is in place, a stop signal would by default end the
  // process at once.
  CatchStopSignals();
  // Stands when Run throws, so both catch blocks end in a failure status.
  int status = kExitFailed;
  try {
    status = Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vynhw: %s\n", e.what());
  } catch (...) {
    std::fputs("vynhw: an unexpected failure\n", stderr);
  }
  std::fflush(stdout);
  // LogCommand's status has been through EndStatus already when it gets here; a usage error's or
  // an exception's has not.
  return EndStatus(status);
}

// The subcommands of vynhw. Each lives in a file of its own and is listed in
// the command table of main.cpp.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"

namespace vyn::cli {

// argv[0] is the subcommand's name; the return value is the exit status.
using CommandFunction = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* summary;
  CommandFunction run;
  // Runs with settings that have errors (to report them); the others refuse.
  bool checks_settings = false;
};

int InfoCommand(int argc, char** argv);
int LogCommand(int argc, char** argv);
int ReadCommand(int argc, char** argv);
int ScanTestCommand(int argc, char** argv);
int CalibrateCommand(int argc, char** argv);
int EepromCommand(int argc, char** argv);
int FlashCommand(int argc, char** argv);
int TraceCommand(int argc, char** argv);
int ReplayCommand(int argc, char** argv);
int DoctorCommand(int argc, char** argv);

// The exit statuses of every command.
inline constexpr int kExitOk = 0;      // the command did its job
inline constexpr int kExitFailed = 1;  // the engine or the device failed
inline constexpr int kExitUsage = 2;   // usage, settings or an input file

inline constexpr const char* kExitStatusHelp =
    "exit status:\n"
    "  0    the command did its job\n"
    "  1    the engine or the device failed (info: the engine does not work; read:\n"
    "       no read delivered, or the line hung up); standard error says why\n"
    "  2    a usage error, or settings or an input file that cannot be used\n"
    "  130, 143, 129  ended by SIGINT, SIGTERM or SIGHUP, after releasing the\n"
    "       trigger and powering the engine down ('interrupted by SIGINT')\n"
    "With --json the last object says the same in exit_status.\n";

// Prints "vynhw NAME: MESSAGE (see 'vynhw NAME --help')" on standard error,
// one line; returns the exit status for a usage error. NAME nullptr: the
// tool itself.
int UsageError(const char* name, const std::string& message);

// "options:", the options described, and the exit statuses: the end of every
// command's --help.
std::string HelpFooter(const std::vector<OptionSpec>& options);

}  // namespace vyn::cli

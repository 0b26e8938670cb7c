// The subcommands of vynhw. Each lives in a file of its own and is listed in
// the command table of main.cpp.
#pragma once

#include <string>

namespace vyn::cli {

// argv[0] is the subcommand's name; the return value is the exit status.
using CommandFunction = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* summary;
  CommandFunction run;
};

int InfoCommand(int argc, char** argv);
int LogCommand(int argc, char** argv);
int ReadCommand(int argc, char** argv);
int ScanTestCommand(int argc, char** argv);
int CalibrateCommand(int argc, char** argv);
int EepromCommand(int argc, char** argv);
int FlashCommand(int argc, char** argv);
int TraceCommand(int argc, char** argv);

// Prints "vynhw NAME: MESSAGE" and the command's usage on standard error;
// returns the exit status for a usage error.
int UsageError(const char* name, const std::string& message, const std::string& usage);

}  // namespace vyn::cli

// vynhw: the library's command-line face. It calls the exports exactly as a
// reader library would, on the simulated terminal unless told otherwise.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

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
};

void PrintUsage(FILE* out) {
  std::fputs("usage: vynhw <command> [options]\n\ncommands:\n", out);
  for (const Command& command : kCommands)
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fputs("\n'vynhw <command> --help' describes a command's options.\n", out);
}

}  // namespace

int UsageError(const char* name, const std::string& message, const std::string& usage) {
  std::fprintf(stderr, "vynhw %s: %s\n\n%s", name, message.c_str(), usage.c_str());
  return 2;
}

}  // namespace vyn::cli

int main(int argc, char** argv) {
  using namespace vyn::cli;
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (name == command.name) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "vynhw: unknown command '%s'\n\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}

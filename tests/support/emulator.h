// The programs a cross build makes run through the emulator CMake names for
// it (qemu for ARM): a test that starts one of them goes through these.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyn::test {

// The words that start `program`: the emulator's first when the program is
// one this build made for another machine.
inline std::vector<std::string> ProgramWords(const std::string& program) {
  std::vector<std::string> words;
#ifdef VYNHW_TEST_EMULATOR
  const std::string built = VYNHW_BINARY_DIR;
  if (program.compare(0, built.size(), built) == 0) {
    std::istringstream emulator(VYNHW_TEST_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
  }
#endif
  words.push_back(program);
  return words;
}

// The same as the start of a shell command, each word quoted.
inline std::string ShellProgram(const std::string& program) {
  std::string command;
  for (const std::string& word : ProgramWords(program)) {
    if (!command.empty()) command += ' ';
    command += "'" + word + "'";
  }
  return command;
}

// A folder to put on PATH so that a shell finds `program` by its name: the
// program's own folder, or, when it runs through an emulator, `wrappers`
// with a script of that name that starts it so (exec, so that the script's
// process is the program's: a kill reaches it).
inline std::string PathFolderFor(const std::string& program, const std::string& wrappers) {
  const std::string folder = program.substr(0, program.rfind('/'));
  const std::vector<std::string> words = ProgramWords(program);
  if (words.size() == 1) return folder;
  mkdir(wrappers.c_str(), 0755);
  const std::string script = wrappers + program.substr(program.rfind('/'));
  std::ofstream(script) << "#!/bin/sh\nexec " << ShellProgram(program) << " \"$@\"\n";
  chmod(script.c_str(), 0755);
  return wrappers;
}

}  // namespace vyn::test

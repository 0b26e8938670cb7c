#include "failure_report.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "json.h"
#include "platform/diagnostics.h"
#include "platform/platform.h"

namespace vyn::cli {

namespace {

using platform::FailedStep;
using platform::FailureNote;

struct StepText {
  FailedStep step;
  const char* doing;  // "cannot open", before the path
};

constexpr StepText kStepTexts[] = {
    {FailedStep::kPortSetting, "the engine's port has no device:"},
    {FailedStep::kPortOpen, "cannot open"},
    {FailedStep::kLineSettings, "cannot set the line settings of"},
    {FailedStep::kModemLines, "cannot drive RTS or read CTS on"},
    {FailedStep::kWindowFile, "cannot map the window file"},
    {FailedStep::kLibraryLoad, "cannot load"},
    {FailedStep::kTerminalOwner, "another program drives the terminal in"},
    {FailedStep::kLineHungUp, "the line hung up:"},
    {FailedStep::kNoReply, "the engine did not answer on"},
};

struct Hint {
  FailedStep step;
  int error;  // 0: any
  const char* text;
};

constexpr Hint kHints[] = {
    {FailedStep::kPortSetting, 0, "give --port PATH, or set serial.COM3 in [host] of the settings"},
    {FailedStep::kPortOpen, ENOENT,
     "no such device; a USB adapter's stable name is in /dev/serial/by-id/ ('vynhw doctor' "
     "looks at the port)"},
    {FailedStep::kPortOpen, EBUSY, "another process holds the port; 'fuser PATH' shows which"},
    {FailedStep::kPortOpen, ENOTTY, "this is not a serial device"},
    {FailedStep::kPortOpen, EISDIR, "give a serial device, not a folder"},
    {FailedStep::kModemLines, 0,
     "a pseudo-terminal or an adapter without modem lines: add --assume-cts "
     "(serial.assume_cts = yes in [host])"},
    {FailedStep::kWindowFile, 0, "memory.folder in [host] must be a folder you may write"},
    {FailedStep::kLibraryLoad, 0, "eeprom.library must name a shared object that exports E2pRead"},
    {FailedStep::kTerminalOwner, 0,
     "one program drives the engine at a time: end the other first, or give each its own "
     "memory.folder and serial device"},
    {FailedStep::kLineHungUp, 0,
     "the device went away (a USB adapter pulled out, the far end closed); 'vynhw read "
     "--reconnect' waits for it to come back"},
    {FailedStep::kNoReply, 0,
     "the likely causes, in order: PATH is not the engine's port; the engine is not powered; "
     "another program reads the port ('vynhw doctor' looks at all three it can)"},
};

std::string Replaced(std::string text, const std::string& path) {
  const size_t at = text.find("PATH");
  if (at != std::string::npos) text.replace(at, 4, path);
  return text;
}

// A failure as it is listed: the backend's notes, then the command's own.
struct Cause {
  FailureText text;
  std::string path;
  int error = 0;
};

struct CommandNotes {
  std::vector<std::pair<FailedStep, std::string>> hints;  // ReplaceHint's
  std::vector<Cause> causes;                              // NoteCommandFailure's
};

CommandNotes& Command() {
  static CommandNotes notes;
  return notes;
}

// Asking a process with no backend installed would make one (the settings'
// choice) only to find it has nothing to say.
std::vector<Cause> Causes() {
  std::vector<Cause> causes;
  if (platform::Installed() != nullptr) {
    for (const FailureNote& note : platform::FailureNotes()) {
      causes.push_back({DescribeFailure(note), note.path, note.error});
    }
  }
  causes.insert(causes.end(), Command().causes.begin(), Command().causes.end());
  return causes;
}

}  // namespace

FailureText DescribeFailure(const FailureNote& note) {
  FailureText text;
  for (const StepText& step : kStepTexts) {
    if (step.step == note.step) text.message = step.doing;
  }
  text.message += " " + note.path;
  if (!note.detail.empty()) text.message += ": " + note.detail;
  if (!note.hint.empty()) text.hints.push_back(note.hint);
  for (const auto& [step, hint] : Command().hints) {
    if (step == note.step) {
      text.hints.push_back(Replaced(hint, note.path));
      return text;
    }
  }
  for (const Hint& hint : kHints) {
    if (hint.step != note.step || (hint.error != 0 && hint.error != note.error)) continue;
    text.hints.push_back(Replaced(hint.text, note.path));
    break;
  }
  return text;
}

void ReplaceHint(FailedStep step, const std::string& hint) {
  Command().hints.emplace_back(step, hint);
}

void NoteCommandFailure(const std::string& message, const std::string& path, int error,
                        const std::string& hint) {
  Cause cause{{message, {}}, path, error};
  if (!hint.empty()) cause.text.hints.push_back(hint);
  Command().causes.push_back(cause);
}

void PrintFailureNotes(const char* name) {
  for (const Cause& cause : Causes()) {
    std::fprintf(stderr, "vynhw %s: %s\n", name, cause.text.message.c_str());
    for (const std::string& hint : cause.text.hints) {
      std::fprintf(stderr, "vynhw %s:   hint: %s\n", name, hint.c_str());
    }
  }
}

std::string FailureNotesJson() {
  std::vector<std::string> items;
  for (const Cause& cause : Causes()) {
    std::string hints;
    for (const std::string& hint : cause.text.hints) hints += (hints.empty() ? "" : "; ") + hint;
    items.push_back(JsonObject()
                        .Add("message", cause.text.message)
                        .Add("path", cause.path)
                        .Add("errno", int64_t{cause.error})
                        .Add("hint", hints)
                        .str());
  }
  return JsonArray(items);
}

uint32_t LineHangUps() {
  uint32_t count = 0;
  for (const FailureNote& note : platform::FailureNotes()) {
    if (note.step == FailedStep::kLineHungUp) count += note.count;
  }
  return count;
}

}  // namespace vyn::cli

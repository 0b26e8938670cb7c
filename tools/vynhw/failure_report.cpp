#include "failure_report.h"

#include <cerrno>
#include <cstdio>

#include "json.h"
#include "platform/diagnostics.h"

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

}  // namespace

FailureText DescribeFailure(const FailureNote& note) {
  FailureText text;
  for (const StepText& step : kStepTexts) {
    if (step.step == note.step) text.message = step.doing;
  }
  text.message += " " + note.path;
  if (!note.detail.empty()) text.message += ": " + note.detail;
  if (!note.hint.empty()) text.hints.push_back(note.hint);
  for (const Hint& hint : kHints) {
    if (hint.step != note.step || (hint.error != 0 && hint.error != note.error)) continue;
    text.hints.push_back(Replaced(hint.text, note.path));
    break;
  }
  return text;
}

void PrintFailureNotes(const char* name) {
  for (const FailureNote& note : platform::FailureNotes()) {
    const FailureText text = DescribeFailure(note);
    std::fprintf(stderr, "vynhw %s: %s\n", name, text.message.c_str());
    for (const std::string& hint : text.hints) {
      std::fprintf(stderr, "vynhw %s:   hint: %s\n", name, hint.c_str());
    }
  }
}

std::string FailureNotesJson() {
  std::vector<std::string> items;
  for (const FailureNote& note : platform::FailureNotes()) {
    const FailureText text = DescribeFailure(note);
    std::string hints;
    for (const std::string& hint : text.hints) hints += (hints.empty() ? "" : "; ") + hint;
    items.push_back(JsonObject()
                        .Add("message", text.message)
                        .Add("path", note.path)
                        .Add("errno", int64_t{note.error})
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

#include "failure_report.h"

#include <cerrno>

namespace vyn::cli {

namespace {

using platform::FailedStep;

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
};

struct Hint {
  FailedStep step;
  int error;  // 0: any
  const char* text;
};

constexpr Hint kHints[] = {
    {FailedStep::kPortSetting, 0, "give --port PATH, or set serial.COM3 in [host] of the settings"},
    {FailedStep::kPortOpen, ENOENT,
     "no such device; a USB adapter's stable name is in /dev/serial/by-id/"},
    {FailedStep::kPortOpen, EACCES,
     "serial devices belong to a group, usually dialout: sudo usermod -aG dialout \"$USER\", "
     "then log in again"},
    {FailedStep::kPortOpen, EPERM,
     "serial devices belong to a group, usually dialout: sudo usermod -aG dialout \"$USER\", "
     "then log in again"},
    {FailedStep::kPortOpen, EBUSY, "another process holds the port; 'fuser PATH' shows which"},
    {FailedStep::kPortOpen, ENOTTY, "this is not a serial device"},
    {FailedStep::kPortOpen, EISDIR, "give a serial device, not a folder"},
    {FailedStep::kModemLines, 0,
     "a pseudo-terminal or an adapter without modem lines: add --assume-cts "
     "(serial.assume_cts = yes in [host])"},
    {FailedStep::kWindowFile, 0, "memory.folder in [host] must be a folder you may write"},
    {FailedStep::kLibraryLoad, 0, "eeprom.library must name a shared object that exports E2pRead"},
};

}  // namespace

FailureText DescribeFailure(const platform::FailureNote& note) {
  FailureText text;
  for (const StepText& step : kStepTexts) {
    if (step.step == note.step) text.message = step.doing;
  }
  text.message += " " + note.path;
  if (!note.detail.empty()) text.message += ": " + note.detail;
  for (const Hint& hint : kHints) {
    if (hint.step != note.step || (hint.error != 0 && hint.error != note.error)) continue;
    text.hint = hint.text;
    const size_t path = text.hint.find("PATH");
    if (path != std::string::npos) text.hint.replace(path, 4, note.path);
    break;
  }
  return text;
}

}  // namespace vyn::cli

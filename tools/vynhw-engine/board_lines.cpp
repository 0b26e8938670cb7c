/*
 * Maps two GPIO register windows from files in one folder and turns their bits into a snapshot of
 * the supply and the trigger. Open has to map both windows before Read can be used. Each Read
 * consumes the latched trigger edges and compares the trigger with the state kept from the Read
 * before.
 */
#include "board_lines.h"

#include <cstring>

#include "board/map_io.h"
#include "board/power_lines.h"
#include "platform/host/last_error.h"
#include "platform/settings.h"

namespace vyn::engine_tool {

namespace {

constexpr uint32_t kGpioDataOut = 0x13C;
constexpr uint32_t kGpioRoseLatch = 0x198;
constexpr uint32_t kGpioFellLatch = 0x19C;

platform::Settings FolderSettings(const std::string& folder) {
  platform::Settings settings;
  settings.Set("host.memory.folder", folder);
  return settings;
}

}  // namespace

BoardLines::BoardLines(const std::string& folder) : io_(FolderSettings(folder)) {}

BoardLines::~BoardLines() {
  // Either pointer can be null here: Open drops the half-built object when one of the two mappings
  // fails.
  if (power_window_ != nullptr) io_.Unmap(power_window_, kGpioWindowBytes);
  if (control_window_ != nullptr) io_.Unmap(control_window_, kGpioWindowBytes);
}

std::unique_ptr<BoardLines> BoardLines::Open(const std::string& folder, std::string* error) {
  std::unique_ptr<BoardLines> lines(new BoardLines(folder));
  lines->power_window_ = lines->io_.Map(kPowerGpioBase, kGpioWindowBytes);
  lines->control_window_ = lines->io_.Map(kControlGpioBase, kGpioWindowBytes);
  if (lines->power_window_ == nullptr || lines->control_window_ == nullptr) {
    *error = "cannot map the GPIO window files in " + folder + " (" +
             std::strerror(static_cast<int>(platform::host::LastError())) + ")";
    return nullptr;
  }
  return lines;
}

bool BoardLines::LineHigh(void* window, uint32_t line) {
  // Output enable is active low, so a line set as input counts as low whatever its data-out bit
  // holds.
  const bool output = (io_.Read32(window, kGpioOutputEnable) & line) == 0;
  return output && (io_.Read32(window, kGpioDataOut) & line) != 0;
}

bool BoardLines::TakeLatch(void* window, uint32_t latch, uint32_t line) {
  const bool set = (io_.Read32(window, latch) & line) != 0;
  // Writing back only this line's bit leaves the latches of other lines in the same register
  // standing.
  if (set) io_.Write32(window, latch, line);
  return set;
}

LineStates BoardLines::Read() {
  // The latches first: an edge after them is seen in the level, or next time.
  const bool rose = TakeLatch(control_window_, kGpioRoseLatch, kTriggerLine);
  const bool fell = TakeLatch(control_window_, kGpioFellLatch, kTriggerLine);
  LineStates now{LineHigh(power_window_, kEnginePowerLine),
                 !LineHigh(control_window_, kTriggerLine), false};
  // With the trigger released at the last look, both latches set and the trigger released now,
  // this is a pulse; if it is pulled now, the changed level already tells the caller.
  now.trigger_pulsed = rose && fell && now.trigger_pulled == last_trigger_pulled_;
  last_trigger_pulled_ = now.trigger_pulled;
  return now;
}

}  // namespace vyn::engine_tool

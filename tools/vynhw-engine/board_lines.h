// The engine's power and trigger lines as the library drives them on the
// host backend: in the register window files of its window folder
// (host.memory.folder). The supply is bit 16 of the power GPIO module
// (window-4805D000), the trigger bit 19 of the control module
// (window-48055000), active low. A line is high while the library drives it
// high: its output-enable bit is 0 and its data-out bit (0x13C) is 1, as on
// the simulated terminal; a trigger not driven high counts as pulled. Each
// look also takes the trigger's edge latches (0x198 rose, 0x19C fell, written
// back as 1 to clear), so a release and a pull between two looks are seen.
//
// The files are made as the library makes them when they are missing, so
// either program may start first.
#pragma once

#include <memory>
#include <string>

#include "platform/host/io_space.h"

namespace vyn::engine_tool {

struct LineStates {
  bool powered = false;
  bool trigger_pulled = false;
  // The trigger went both ways since the last look and is back where it
  // was: a pulse the look alone would not see.
  bool trigger_pulsed = false;
  bool operator==(const LineStates&) const = default;
};

class BoardLines {
 public:
  // nullptr with `error` set when a window file cannot be made or mapped.
  static std::unique_ptr<BoardLines> Open(const std::string& folder, std::string* error);
  ~BoardLines();
  BoardLines(const BoardLines&) = delete;
  BoardLines& operator=(const BoardLines&) = delete;

  LineStates Read();

 private:
  explicit BoardLines(const std::string& folder);
  bool LineHigh(void* window, uint32_t line);
  // Whether the latch held the line's bit; clears it.
  bool TakeLatch(void* window, uint32_t latch, uint32_t line);

  platform::host::HostIoSpace io_;
  void* power_window_ = nullptr;
  void* control_window_ = nullptr;
  bool last_trigger_pulled_ = false;
};

}  // namespace vyn::engine_tool

// The engine's power and trigger lines as the library drives them on the
// host backend: in the register window files of its window folder
// (host.memory.folder). The supply is bit 16 of the power GPIO module
// (window-4805D000), the trigger bit 19 of the control module
// (window-48055000), active low. A line is high while the library drives it
// high: its output-enable bit is 0 and its data-out bit (0x13C) is 1, as on
// the simulated terminal; a trigger not driven high counts as pulled. The
// lines are sampled: a change that is undone before the next look is not
// seen, as by an engine whose inputs are debounced.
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

  platform::host::HostIoSpace io_;
  void* power_window_ = nullptr;
  void* control_window_ = nullptr;
};

}  // namespace vyn::engine_tool

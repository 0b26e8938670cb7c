// Stands between the driver and the terminal's window service, passing every
// call on, and notes what the board's own record does not show: the sizes
// windows are mapped and unmapped with, and, at each register write, whether
// the serial port was open and which event the log held last.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/terminal.h"
#include "support/event_records.h"

namespace vyn::test {

class IoWitness final : public platform::IoSpace {
 public:
  struct Range {
    uint64_t base;
    uint32_t size;
    bool operator==(const Range&) const = default;
  };
  struct WriteContext {
    bool port_open;
    uint32_t newest_event;  // code of the newest record, 0 when none
  };

  explicit IoWitness(sim::Terminal& terminal)
      : terminal_(terminal), io_(*terminal.backend().io), backend_(terminal.backend()) {
    backend_.io = this;
    platform::Install(&backend_);
  }
  ~IoWitness() override {
    if (platform::Installed() == &backend_) terminal_.Install();
  }
  IoWitness(const IoWitness&) = delete;
  IoWitness& operator=(const IoWitness&) = delete;

  void* Map(uint64_t physical_address, uint32_t size) override {
    void* window = io_.Map(physical_address, size);
    maps.push_back({physical_address, size});
    if (window != nullptr) bases_[window] = physical_address;
    return window;
  }
  void Unmap(void* window, uint32_t size) override {
    unmaps.push_back({bases_[window], size});
    io_.Unmap(window, size);
  }
  uint32_t Read32(void* window, uint32_t offset) override { return io_.Read32(window, offset); }
  void Write32(void* window, uint32_t offset, uint32_t value) override {
    Note();
    io_.Write32(window, offset, value);
  }
  void Write16(void* window, uint32_t offset, uint16_t value) override {
    Note();
    io_.Write16(window, offset, value);
  }

  std::vector<Range> maps;
  std::vector<Range> unmaps;
  // One per register write, in the order of the board's Writes().
  std::vector<WriteContext> writes;

 private:
  void Note() {
    const uint32_t newest = g_state.EventLogWindow == nullptr ? 0 : ReadSlot(NewestSlot()).code();
    auto lock = terminal_.Lock();
    writes.push_back({terminal_.line().is_open(), newest});
  }

  sim::Terminal& terminal_;
  platform::IoSpace& io_;
  platform::Backend backend_;
  std::map<void*, uint64_t> bases_;
};

}  // namespace vyn::test

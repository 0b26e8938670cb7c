/*
 * Simulates memory-mapped hardware windows in ordinary heap memory. Mapping creates or reuses a
 * zeroed block keyed by physical base, and the raw pointer handed out is what later register calls
 * use to find that block again. A register write is recorded first and then applied; in a GPIO
 * window the wired lines are afterwards recomputed, and the probe and observer hear only of levels
 * that differ from the last ones reported. Unmapping only updates bookkeeping, so contents persist
 * into the next mapping.
 */
#include "board_windows.h"

#include <cstring>

namespace vyn::sim {

namespace {

struct LineWiring {
  BoardLine line;
  uint64_t base;
  uint32_t bit;
};

// The enum value of each line also indexes line_state_, so a new line needs a row here and a
// larger array there.
constexpr LineWiring kWiring[] = {
    {BoardLine::kEnginePower, kPowerGpioBase, 16},
    {BoardLine::kEngineLineA, kControlGpioBase, 17},
    {BoardLine::kTrigger, kControlGpioBase, 19},
    {BoardLine::kEngineLineB, kControlGpioBase, 30},
};

bool IsGpio(uint64_t base) { return base == kControlGpioBase || base == kPowerGpioBase; }

// memcpy lets a register be read at any byte offset without alignment or aliasing trouble.
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// Returns the existing window if it is large enough, otherwise builds a larger one and carries
// over the old contents and call counts. The map node is reused on growth, but the storage address
// changes, so Find matches only the new pointer.
BoardWindows::Window& BoardWindows::Ensure(uint64_t base, uint32_t size) {
  auto it = windows_.find(base);
  if (it != windows_.end() && it->second.size >= size) return it->second;
  Window window;
  window.base = base;
  window.size = size;
  // Rounds up to whole 8-byte words, zero-filled: a size of 10 gives 17 / 8 = 2 words, or 16
  // bytes.
  window.storage.reset(new uint64_t[(size + 7) / 8]());
  if (it != windows_.end()) {
    std::memcpy(window.bytes(), it->second.bytes(), it->second.size);
    window.map_calls = it->second.map_calls;
    window.unmap_calls = it->second.unmap_calls;
  } else if (IsGpio(base) && size >= kGpioOutputEnable + 4) {
    Store32(window.bytes() + kGpioOutputEnable, kGpioResetOutputEnable);
  }
  return windows_[base] = std::move(window);
}

void* BoardWindows::Map(uint64_t physical_address, uint32_t size) {
  // A refused mapping creates no window and is not counted.
  if (failing_.count(physical_address) != 0 || size == 0) return nullptr;
  Window& window = Ensure(physical_address, size);
  ++window.map_calls;
  window.mapped = true;
  return window.bytes();
}

void BoardWindows::Unmap(void* pointer, uint32_t) {
  if (Window* window = Find(pointer)) {
    ++window->unmap_calls;
    window->mapped = false;
  }
}

// Matches only the exact start address of a window, not a pointer into its middle.
BoardWindows::Window* BoardWindows::Find(void* pointer) {
  // The driver keeps writing the same window (the trigger's), and a window
  // stays where it is in the map for the board's life.
  if (last_found_ != nullptr && last_found_->bytes() == pointer) return last_found_;
  for (auto& [base, window] : windows_) {
    if (window.bytes() == pointer) return last_found_ = &window;
  }
  return nullptr;
}

uint32_t BoardWindows::Read32(void* pointer, uint32_t offset) {
  Window* window = Find(pointer);
  if (window == nullptr || offset + 4 > window->size) return 0;
  uint32_t value = Load32(window->bytes() + offset);
  // The set and clear offsets hold no state of their own, so both read back data out, and that
  // value is what gets recorded.
  if (IsGpio(window->base) && (offset == kGpioSetDataOut || offset == kGpioClearDataOut)) {
    value = Load32(window->bytes() + kGpioDataOut);
  }
  accesses_.Add({clock_.now_ns(), window->base, offset, 32, false, value});
  return value;
}

void BoardWindows::Write32(void* pointer, uint32_t offset, uint32_t value) {
  Window* window = Find(pointer);
  if (window == nullptr || offset + 4 > window->size) return;
  // Recorded before it takes effect, so the probe sees the write ahead of the line changes it
  // causes.
  RecordWrite({clock_.now_ns(), window->base, offset, 32, true, value});
  if (IsGpio(window->base)) {
    ApplyGpioWrite(*window, offset, value);
    NotifyLineChanges(*window);
  } else {
    StoreRegister(*window, offset, value, 32);
  }
}

void BoardWindows::Write16(void* pointer, uint32_t offset, uint16_t value) {
  Window* window = Find(pointer);
  if (window == nullptr || offset + 2 > window->size) return;
  RecordWrite({clock_.now_ns(), window->base, offset, 16, true, value});
  StoreRegister(*window, offset, value, 16);
}

void BoardWindows::RecordWrite(const RegisterAccess& write) {
  accesses_.Add(write);
  if (probe_ != nullptr) probe_->OnRegisterWrite(write);
}

void BoardWindows::StoreRegister(Window& window, uint32_t offset, uint32_t value, uint8_t width) {
  // Copies the low width / 8 bytes on a little-endian host: 2 for a 16-bit write, leaving the
  // neighbouring bytes alone.
  std::memcpy(window.bytes() + offset, &value, width / 8);
}

void BoardWindows::ApplyGpioWrite(Window& window, uint32_t offset, uint32_t value) {
  uint8_t* regs = window.bytes();
  const uint32_t data_out = Load32(regs + kGpioDataOut);
  switch (offset) {
    case kGpioSetDataOut:
      Store32(regs + kGpioDataOut, data_out | value);
      break;
    case kGpioClearDataOut:
      // Only bits set in value are cleared: data out 0x90000 with 0x80000 written leaves 0x10000.
      Store32(regs + kGpioDataOut, data_out & ~value);
      break;
    case kGpioClearWakeupEnable:
      break;  // wake-up is not modelled; the write is recorded
    default:
      Store32(regs + offset, value);
      break;
  }
}

// Computed from the registers rather than line_state_; a line whose window does not exist reads
// low.
bool BoardWindows::LineHigh(BoardLine line) const {
  for (const LineWiring& wiring : kWiring) {
    if (wiring.line == line) return WiredLineHigh(wiring.base, wiring.bit);
  }
  return false;
}

bool BoardWindows::WiredLineHigh(uint64_t base, uint32_t bit) const {
  auto it = windows_.find(base);
  return it != windows_.end() && ((DrivenHigh(it->second) >> bit) & 1) != 0;
}

uint32_t BoardWindows::DrivenHigh(const Window& window) {
  const uint8_t* regs = window.bytes();
  // A 0 bit in output enable means output. With enable 0xFFF7FFFF and data out 0x00080000, the
  // result is 0x00080000, so bit 19 is high.
  return ~Load32(regs + kGpioOutputEnable) & Load32(regs + kGpioDataOut);
}

// Runs after any GPIO Write32, since changing output enable can move a line just as data out can.
void BoardWindows::NotifyLineChanges(const Window& written) {
  const uint32_t driven_high = DrivenHigh(written);
  for (const LineWiring& wiring : kWiring) {
    if (wiring.base != written.base) continue;
    const auto index = static_cast<size_t>(wiring.line);
    const bool high = ((driven_high >> wiring.bit) & 1) != 0;
    if (high == line_state_[index]) continue;
    // Stored before the callbacks, so a write made from inside one compares against the new level.
    line_state_[index] = high;
    if (probe_ != nullptr) probe_->OnBoardLine(wiring.line, high, clock_.now_ns());
    if (observer_ != nullptr) observer_->OnBoardLine(wiring.line, high);
  }
}

void BoardWindows::FailMapping(uint64_t base, bool fail) {
  if (fail) {
    failing_.insert(base);
  } else {
    failing_.erase(base);
  }
}

// The whole module, as the driver's mapping will give it: the model reads
// data out behind the enable.
void BoardWindows::PresetOutputEnable(uint64_t base, uint32_t value) {
  // Ensuring the full module size means a later Map of no more than that reuses this storage and
  // keeps the preset value.
  Store32(Ensure(base, kGpioModuleBytes).bytes() + kGpioOutputEnable, value);
}

uint8_t* BoardWindows::Memory(uint64_t base) {
  auto it = windows_.find(base);
  return it == windows_.end() ? nullptr : it->second.bytes();
}

// Reads the stored bytes without recording an access or substituting data out as Read32 does. The
// caller must keep offset + 4 within the window.
uint32_t BoardWindows::Register32(uint64_t base, uint32_t offset) {
  uint8_t* memory = Memory(base);
  return memory == nullptr ? 0 : Load32(memory + offset);
}

uint16_t BoardWindows::Register16(uint64_t base, uint32_t offset) {
  uint8_t* memory = Memory(base);
  uint16_t value = 0;
  if (memory != nullptr) std::memcpy(&value, memory + offset, sizeof value);
  return value;
}

// Filters the accesses still kept, so under a record limit older writes may be absent.
std::vector<RegisterAccess> BoardWindows::Writes() const {
  std::vector<RegisterAccess> writes;
  for (const RegisterAccess& access : accesses_.entries()) {
    if (access.write) writes.push_back(access);
  }
  return writes;
}

uint32_t BoardWindows::map_calls(uint64_t base) const {
  auto it = windows_.find(base);
  return it == windows_.end() ? 0 : it->second.map_calls;
}

uint32_t BoardWindows::unmap_calls(uint64_t base) const {
  auto it = windows_.find(base);
  return it == windows_.end() ? 0 : it->second.unmap_calls;
}

// False after Unmap even though the window and its memory remain.
bool BoardWindows::mapped(uint64_t base) const {
  auto it = windows_.find(base);
  return it != windows_.end() && it->second.mapped;
}

}  // namespace vyn::sim

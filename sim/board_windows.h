// The terminal's physical windows: the two GPIO modules, the pad
// configuration module and the two shared-RAM areas.
//
// What it models:
// - Mapping by physical base; a mapping may be made to fail per base.
// - Register windows record every access the driver makes (window, offset,
//   width, value, time). In a GPIO module, writes to the set and clear
//   data-out registers change the data-out register; output enable reads back
//   what was written (all inputs at reset). A line is high only while it is an
//   output driving 1; an input reads low (the pads pull down).
// - Changes of the engine's power, control and trigger lines are passed to
//   an observer (the engine model).
// - RAM windows are plain memory the driver uses directly; they keep their
//   contents across unmapping, as the terminal's RAM does.
//
// Not thread-safe on its own: the terminal holds its lock around every use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "recent_records.h"
#include "virtual_clock.h"

namespace vyn::sim {

// Physical bases of the terminal's windows.
inline constexpr uint64_t kControlGpioBase = 0x48055000;
inline constexpr uint64_t kPowerGpioBase = 0x4805D000;
inline constexpr uint64_t kEventLogRamBase = 0x8009B000;
inline constexpr uint64_t kPadConfBase = 0x4A100000;
inline constexpr uint64_t kSuspendRamBase = 0x80017000;

// GPIO module registers.
inline constexpr uint32_t kGpioOutputEnable = 0x134;
inline constexpr uint32_t kGpioDataOut = 0x13C;
inline constexpr uint32_t kGpioClearWakeupEnable = 0x180;
inline constexpr uint32_t kGpioClearDataOut = 0x190;
inline constexpr uint32_t kGpioSetDataOut = 0x194;

enum class BoardLine : uint8_t { kEnginePower, kEngineLineA, kTrigger, kEngineLineB };

struct RegisterAccess {
  uint64_t time_ns;
  uint64_t base;  // physical base of the window
  uint32_t offset;
  uint8_t width;  // 16 or 32
  bool write;
  uint32_t value;  // written, or read back
};

class BoardObserver {
 public:
  virtual ~BoardObserver() = default;
  virtual void OnBoardLine(BoardLine line, bool high) = 0;
};

// Watches the board for a trace: every register write and line change.
class BoardProbe {
 public:
  virtual ~BoardProbe() = default;
  virtual void OnRegisterWrite(const RegisterAccess& write) = 0;
  virtual void OnBoardLine(BoardLine line, bool high, uint64_t time_ns) = 0;
};

class BoardWindows {
 public:
  explicit BoardWindows(VirtualClock& clock) : clock_(clock) {}

  void* Map(uint64_t physical_address, uint32_t size);
  void Unmap(void* window, uint32_t size);
  uint32_t Read32(void* window, uint32_t offset);
  void Write32(void* window, uint32_t offset, uint32_t value);
  void Write16(void* window, uint32_t offset, uint16_t value);

  // Makes every later mapping of this base fail (or succeed again).
  void FailMapping(uint64_t base, bool fail = true);
  bool MappingFails(uint64_t base) const { return failing_.count(base) != 0; }
  void SetObserver(BoardObserver* observer) { observer_ = observer; }
  // Not owned; nullptr: none.
  void SetProbe(BoardProbe* probe) { probe_ = probe; }

  // Sets a GPIO module's output enable as a program before this one left it
  // (on the host the window files keep it), before the driver maps the
  // module: no access is recorded, and with data out at 0 no line changes.
  void PresetOutputEnable(uint64_t base, uint32_t value);

  bool LineHigh(BoardLine line) const;
  // The window's memory, for tests (nullptr when never mapped).
  uint8_t* Memory(uint64_t base);
  uint32_t Register32(uint64_t base, uint32_t offset);
  uint16_t Register16(uint64_t base, uint32_t offset);

  // At least this many recent accesses are kept (0: all).
  void SetRecordLimit(size_t limit) { accesses_.set_limit(limit); }
  const std::vector<RegisterAccess>& accesses() const { return accesses_.entries(); }
  // Only the writes, in order.
  std::vector<RegisterAccess> Writes() const;
  uint32_t map_calls(uint64_t base) const;
  uint32_t unmap_calls(uint64_t base) const;
  bool mapped(uint64_t base) const;

 private:
  struct Window {
    uint64_t base;
    uint32_t size;
    std::unique_ptr<uint64_t[]> storage;  // 8-byte aligned
    bool mapped = false;
    uint32_t map_calls = 0;
    uint32_t unmap_calls = 0;
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.get()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage.get()); }
  };

  Window* Find(void* pointer);
  Window& Ensure(uint64_t base, uint32_t size);
  void StoreRegister(Window& window, uint32_t offset, uint32_t value, uint8_t width);
  void ApplyGpioWrite(Window& window, uint32_t offset, uint32_t value);
  // Tells of the changes of the lines wired to a GPIO window just written.
  void NotifyLineChanges(const Window& written);
  // The level of the line wired to `bit` of the GPIO window at `base`.
  bool WiredLineHigh(uint64_t base, uint32_t bit) const;
  // The lines of a GPIO window that are outputs driving 1, a bit each.
  static uint32_t DrivenHigh(const Window& window);
  void RecordWrite(const RegisterAccess& write);

  VirtualClock& clock_;
  std::map<uint64_t, Window> windows_;
  Window* last_found_ = nullptr;
  std::set<uint64_t> failing_;
  RecentRecords<RegisterAccess> accesses_;
  BoardObserver* observer_ = nullptr;
  BoardProbe* probe_ = nullptr;
  bool line_state_[4] = {false, false, false, false};
};

}  // namespace vyn::sim

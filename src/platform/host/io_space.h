// The terminal's physical windows on the host.
//
// Every window is a file-backed MAP_SHARED mapping, one file per physical
// base, in the folder memory.folder (default /dev/shm/vynhw), named by
// WindowFileName ("window-8009B000"). So the event ring and the suspend
// marker outlive the process, every process that maps them sees the same
// bytes, and a separate process (an engine model) can watch the GPIO
// registers that carry the engine's power and trigger lines.
//
// A new file starts zeroed, except that a GPIO module's output enable reads
// all ones (every line an input), as after reset; a file appears only once it
// is complete, so a second process never maps a half-made one.
//
// Register windows act like the modules: in a GPIO module, a write to set or
// clear data out changes data out (0x13C) atomically, and reading either of
// them gives data out; every other register keeps what was written.
//
// With io.dev_mem = yes-i-am-on-the-board the three register windows are
// mapped from /dev/mem at their physical addresses instead, and each access
// goes straight to the hardware. The RAM windows stay file-backed even then,
// since on a Linux board their addresses belong to the system's own RAM. Any
// other value of io.dev_mem is refused with a message on standard error.
//
// Only the terminal's five windows exist; other bases fail with EINVAL.
//
// The library's own windows drive the terminal: mapping the first register
// window takes the folder's terminal lock (terminal_lock.h), so a second
// library instance is refused with EBUSY before it writes a register. A
// watcher's mappings (the engine model, a test, vynhw log) take no lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/host/terminal_lock.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/window_registers.h"

namespace vyn::platform::host {

inline constexpr const char* kDefaultMemoryFolder = "/dev/shm/vynhw";
inline constexpr const char* kDevMemConsent = "yes-i-am-on-the-board";

using platform::WindowFileName;

// Whether mappings drive the terminal (the library's) or only look at it.
enum class WindowUse : uint8_t { kWatch, kDrive };

class HostIoSpace final : public IoSpace {
 public:
  explicit HostIoSpace(const Settings& settings, WindowUse use = WindowUse::kWatch);
  ~HostIoSpace() override;
  HostIoSpace(const HostIoSpace&) = delete;
  HostIoSpace& operator=(const HostIoSpace&) = delete;

  void* Map(uint64_t physical_address, uint32_t size) override;
  void Unmap(void* window, uint32_t size) override;
  uint32_t Read32(void* window, uint32_t offset) override;
  void Write32(void* window, uint32_t offset, uint32_t value) override;
  void Write16(void* window, uint32_t offset, uint16_t value) override;

  const std::string& folder() const { return folder_; }

 private:
  struct Mapping {
    uint8_t* address = nullptr;  // what the driver gets
    void* region = nullptr;      // what mmap() returned
    size_t region_bytes = 0;
    uint32_t size = 0;
    WindowKind kind = WindowKind::kRam;
    bool device_memory = false;
    bool locked = false;  // holds a count of the terminal lock
  };

  bool MapFile(const KnownWindow& known, uint32_t size, Mapping* mapping);
  bool MapDeviceMemory(uint64_t physical_address, uint32_t size, Mapping* mapping);
  int CreateWindowFile(const std::string& path, const KnownWindow& known);
  // The mapping `window` names when [offset, offset + width) lies inside it.
  bool Find(void* window, uint32_t offset, uint32_t width, Mapping* mapping);

  const std::string folder_;
  const bool dev_mem_;
  const WindowUse use_;
  TerminalLock lock_;
  std::mutex mutex_;
  std::map<uint8_t*, Mapping> mappings_;
};

}  // namespace vyn::platform::host

// The terminal's physical windows on Windows: each is a file of its window's
// size in memory.folder (default %TEMP%\vynhw), named as on the host
// ("window-8009B000"), mapped through a named file mapping
// ("Local\VynHw-window-8009B000", the prefix set by memory.mapping_prefix).
// So the event ring and the suspend marker outlive the process, and another
// process watches the engine's power and trigger lines by opening the
// mapping by name (OpenFileMappingW) or the file. A new file appears
// complete: it is made under a temporary name and moved into place.
//
// The registers act like the modules, as on the host (window_registers.h);
// only the terminal's five windows exist.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/window_registers.h"

namespace vyn::platform::win32 {

inline constexpr const char* kDefaultMappingPrefix = "Local\\VynHw-";

class Win32IoSpace final : public IoSpace {
 public:
  // An empty `mapping_prefix` leaves the mappings unnamed (the file alone is
  // shared).
  Win32IoSpace(std::string folder, std::string mapping_prefix);
  explicit Win32IoSpace(const Settings& settings);
  ~Win32IoSpace() override;
  Win32IoSpace(const Win32IoSpace&) = delete;
  Win32IoSpace& operator=(const Win32IoSpace&) = delete;

  void* Map(uint64_t physical_address, uint32_t size) override;
  void Unmap(void* window, uint32_t size) override;
  uint32_t Read32(void* window, uint32_t offset) override;
  void Write32(void* window, uint32_t offset, uint32_t value) override;
  void Write16(void* window, uint32_t offset, uint16_t value) override;

  const std::string& folder() const { return folder_; }

 private:
  struct Mapping {
    void* mapping = nullptr;  // the file mapping object
    uint32_t size = 0;
    WindowKind kind = WindowKind::kRam;
  };

  bool Find(void* window, uint32_t offset, uint32_t width, Mapping* mapping);

  const std::string folder_;
  const std::string mapping_prefix_;
  std::mutex mutex_;
  std::map<uint8_t*, Mapping> mappings_;
};

}  // namespace vyn::platform::win32

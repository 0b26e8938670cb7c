// The terminal's registry on the host, from the section [registry] of the
// settings file. Each entry is one value: its key path up to the last
// backslash, its name after it.
//
//   [registry]
//   Drivers\TALMO\Laser\PortLog = 2                         a DWORD
//   Drivers\TALMO\Laser\DecodeOptions\Wpc = 0x1             a DWORD
//   Drivers\TALMO\Laser\DecodeOptions\Command1 = "C60400FF9C11"   a string
//
// A decimal or 0x-hexadecimal number that fits 32 bits is a DWORD; a quoted
// value is a string (UTF-8, handed out as UTF-16), and so is any other text.
// A key exists when it or a key below it holds a value. Paths and names
// compare without regard to case. Values are read once, when the backend is
// made. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostRegistry final : public Registry {
 public:
  explicit HostRegistry(const Settings& settings);

  Handle OpenKey(const char* path) override;
  RegistryResult QueryDword(Handle key, const char* name, uint32_t* value) override;
  RegistryResult QueryString(Handle key, const char* name, char16_t* buffer,
                             uint32_t buffer_bytes) override;
  void CloseKey(Handle key) override;

 private:
  struct Value {
    bool is_string = false;
    uint32_t dword = 0;
    std::u16string text;
  };
  using Values = std::map<std::string, Value>;

  void Add(const std::string& path, const std::string& written);
  const Value* Find(Handle key, const char* name) const;

  std::map<std::string, Values> keys_;  // folded key path -> folded name -> value
  mutable std::mutex mutex_;
  std::map<Handle, std::string> open_;
  Handle next_handle_ = 0x1000;
};

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vyn::platform::host

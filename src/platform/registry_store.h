// Registry values held in memory, as both backends keep them: keys under
// HKEY_LOCAL_MACHINE with DWORD and string values. Key paths and value names
// compare without regard to case, and a key exists when it, or a key below
// it, was created or holds a value, as on the terminal. Thread-safe.
//
// From settings, each entry of a section is one value: its key path up to
// the last backslash, its name after it.
//
//   [registry]
//   Drivers\TALMO\Laser\PortLog = 2                         a DWORD
//   Drivers\TALMO\Laser\DecodeOptions\Wpc = 0x1             a DWORD
//   Drivers\TALMO\Laser\DecodeOptions\Command1 = "C60400FF9C11"   a string
//
// A decimal or 0x-hexadecimal number that fits 32 bits is a DWORD; a quoted
// value is a string (UTF-8, handed out as UTF-16), and so is any other text.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform {

inline constexpr const char* kRegistrySettingsSection = "registry";

class RegistryStore final : public Registry {
 public:
  void SetDword(const std::string& key, const std::string& name, uint32_t value);
  void SetString(const std::string& key, const std::string& name, const std::u16string& value);
  void Remove(const std::string& key, const std::string& name);
  void CreateKey(const std::string& key);
  // Adds every entry of the settings' [registry] section.
  void Load(const Settings& settings);

  // A value comes back in whatever type it holds, since the driver does not
  // examine the type: a DWORD is its four bytes, a string its UTF-16 units.
  Handle OpenKey(const char* path) override;
  RegistryResult QueryDword(Handle key, const char* name, uint32_t* value) override;
  RegistryResult QueryString(Handle key, const char* name, char16_t* buffer,
                             uint32_t buffer_bytes) override;
  void CloseKey(Handle key) override;
  size_t open_keys() const;

 private:
  struct Value {
    bool is_string = false;
    uint32_t dword = 0;
    std::u16string text;
  };
  using Values = std::map<std::string, Value>;

  void Put(const std::string& key, const std::string& name, Value value);
  bool Find(Handle key, const char* name, Value* value) const;

  mutable std::mutex mutex_;
  std::map<std::string, Values> keys_;  // folded key path -> folded name -> value
  std::map<Handle, std::string> open_;
  Handle next_handle_ = 0x1000;
};

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vyn::platform

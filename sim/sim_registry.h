// The terminal's registry, held in memory: keys under HKEY_LOCAL_MACHINE with
// DWORD and string values. Key paths and value names compare without regard
// to case, as on the terminal. Not thread-safe on its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace vyn::sim {

class SimRegistry {
 public:
  void SetDword(const std::string& key, const std::string& name, uint32_t value);
  void SetString(const std::string& key, const std::string& name, const std::u16string& value);
  void Remove(const std::string& key, const std::string& name);
  // Creates an empty key (a key can exist without values).
  void CreateKey(const std::string& key);

  platform::Handle OpenKey(const char* path);
  platform::RegistryResult QueryDword(platform::Handle key, const char* name, uint32_t* value);
  platform::RegistryResult QueryString(platform::Handle key, const char* name, char16_t* buffer,
                                       uint32_t buffer_bytes);
  void CloseKey(platform::Handle key);
  size_t open_keys() const { return open_.size(); }

 private:
  struct Value {
    bool is_string = false;
    uint32_t dword = 0;
    std::u16string text;
  };
  using Values = std::map<std::string, Value>;
  const Value* Find(platform::Handle key, const char* name) const;

  std::map<std::string, Values> keys_;
  std::map<platform::Handle, std::string> open_;
  platform::Handle next_handle_ = 0x1000;
};

}  // namespace vyn::sim

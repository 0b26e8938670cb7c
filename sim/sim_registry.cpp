/*
 * Holds registry keys and their values in memory, with key paths and value names folded to lower
 * case on the way in, so that lookups ignore case. Opening a key ties a handle to its folded path,
 * and both queries go through Find to turn handle and name into a stored value, which they copy
 * out as raw bytes.
 */
#include "sim_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vyn::sim {

namespace {
std::string Fold(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

void SimRegistry::CreateKey(const std::string& key) { keys_[Fold(key)]; }

void SimRegistry::SetDword(const std::string& key, const std::string& name, uint32_t value) {
  // Creates the key and the value if they are missing; the whole value is replaced, so its type
  // may change.
  Value& v = keys_[Fold(key)][Fold(name)];
  v = Value{false, value, {}};
}

void SimRegistry::SetString(const std::string& key, const std::string& name,
                            const std::u16string& value) {
  Value& v = keys_[Fold(key)][Fold(name)];
  v = Value{true, 0, value};
}

void SimRegistry::Remove(const std::string& key, const std::string& name) {
  auto it = keys_.find(Fold(key));
  if (it != keys_.end()) it->second.erase(Fold(name));
}

platform::Handle SimRegistry::OpenKey(const char* path) {
  const std::string folded = Fold(path);
  if (keys_.count(folded) == 0) return platform::kNullHandle;
  const platform::Handle handle = next_handle_++;
  open_[handle] = folded;
  return handle;
}

const SimRegistry::Value* SimRegistry::Find(platform::Handle key, const char* name) const {
  auto open = open_.find(key);
  if (open == open_.end()) return nullptr;
  // The key is looked up again on each query, so values set or removed after the opening are seen.
  auto values = keys_.find(open->second);
  if (values == keys_.end()) return nullptr;
  auto value = values->second.find(Fold(name));
  return value == values->second.end() ? nullptr : &value->second;
}

// A value is returned in whatever type it was stored as, since the driver
// does not examine the type: a DWORD is its four bytes.
platform::RegistryResult SimRegistry::QueryDword(platform::Handle key, const char* name,
                                                 uint32_t* value) {
  const Value* v = Find(key, name);
  if (v == nullptr) return platform::RegistryResult::kNotFound;
  if (!v->is_string) {
    *value = v->dword;
    return platform::RegistryResult::kOk;
  }
  // The terminator counts, so one character takes 4 bytes and fits a DWORD, while two take 6 and
  // give kMoreData.
  const size_t bytes = (v->text.size() + 1) * sizeof(char16_t);
  if (bytes > sizeof *value) return platform::RegistryResult::kMoreData;
  // Zeroed first because an empty string fills only two of the four bytes.
  uint32_t raw = 0;
  std::memcpy(&raw, v->text.c_str(), bytes);
  *value = raw;
  return platform::RegistryResult::kOk;
}

platform::RegistryResult SimRegistry::QueryString(platform::Handle key, const char* name,
                                                  char16_t* buffer, uint32_t buffer_bytes) {
  const Value* v = Find(key, name);
  if (v == nullptr) return platform::RegistryResult::kNotFound;
  if (!v->is_string) {
    if (buffer_bytes < sizeof v->dword) return platform::RegistryResult::kMoreData;
    std::memcpy(buffer, &v->dword, sizeof v->dword);
    return platform::RegistryResult::kOk;
  }
  const size_t bytes = (v->text.size() + 1) * sizeof(char16_t);
  // The size is in bytes, not characters: a text of 5 needs 12. When it is too small, the buffer
  // is left untouched.
  if (bytes > buffer_bytes) return platform::RegistryResult::kMoreData;
  std::memcpy(buffer, v->text.c_str(), bytes);
  return platform::RegistryResult::kOk;
}

void SimRegistry::CloseKey(platform::Handle key) { open_.erase(key); }

}  // namespace vyn::sim

/*
 * Keeps registry values in a map of folded key paths to folded value names, filled from settings
 * or by the setters and read through handles. Load splits each entry into key and name and picks
 * its type, and Put stores it. OpenKey ties a new handle to a path, not to the values, so a query
 * made later sees changes made since the opening. Both queries go through Find, which copies the
 * value out under the mutex that guards the maps, and convert the copy after the lock is released.
 */
#include "platform/registry_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/text.h"

namespace vyn::platform {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// A decimal or 0x-hexadecimal number of 32 bits, nothing else.
std::optional<uint32_t> ParseDword(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short for the prefix branch; it is then parsed as decimal, stops at the x
  // and is rejected.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // Rejects signs, spaces and a second prefix character before parsing. The cast matters because
  // isxdigit is undefined for negative char values.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both overflow and trailing characters disqualify the text: 4294967296 does not fit 32 bits,
  // and "12ab" stops after 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number of continuation bytes a UTF-8 lead byte announces, and its
// payload bits; nullopt for a byte that cannot lead.
struct Lead {
  int continuation;
  char32_t bits;
};

// Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no pattern and give nullopt.
std::optional<Lead> DecodeLead(unsigned char byte) {
  if (byte < 0x80) return Lead{0, byte};
  if ((byte & 0xE0) == 0xC0) return Lead{1, byte & 0x1Fu};
  if ((byte & 0xF0) == 0xE0) return Lead{2, byte & 0x0Fu};
  if ((byte & 0xF8) == 0xF0) return Lead{3, byte & 0x07u};
  return std::nullopt;
}

// The smallest code each length may encode, indexed by continuation count. It rejects overlong
// forms: C0 80 decodes to 0, below the 0x80 that two bytes require.
constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const std::optional<Lead> lead = DecodeLead(static_cast<unsigned char>(text[i++]));
    if (!lead) {
      out.push_back(kReplacementCharacter);
      continue;
    }
    char32_t code = lead->bits;
    int taken = 0;
    for (; taken < lead->continuation && i < text.size(); ++taken, ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      // The offending byte is not consumed, so it is decoded afresh as a lead: E2 41 gives U+FFFD
      // followed by "A".
      if ((byte & 0xC0) != 0x80) break;
      code = (code << 6) | (byte & 0x3Fu);
    }
    // Truncated and overlong sequences, codes above U+10FFFF and encoded surrogates all become one
    // replacement character.
    const bool valid = taken == lead->continuation && code >= kSmallest[lead->continuation] &&
                       code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      out.push_back(kReplacementCharacter);
    } else if (code >= 0x10000) {
      // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose low ten bits 0x200 give DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

void RegistryStore::Put(const std::string& key, const std::string& name, Value value) {
  const std::string folded = FoldCase(key);
  std::lock_guard lock(mutex_);
  keys_[folded][FoldCase(name)] = std::move(value);
  // Every key above a value exists too, as keys on the terminal do.
  for (size_t cut = folded.rfind('\\'); cut != std::string::npos && cut > 0;
       cut = folded.rfind('\\', cut - 1)) {
    // For a\b\c this adds a\b and then a; indexing creates a missing key and leaves the values of
    // an existing one alone. The loop ends before cut - 1 could wrap at 0.
    keys_[folded.substr(0, cut)];
  }
}

void RegistryStore::SetDword(const std::string& key, const std::string& name, uint32_t value) {
  Put(key, name, Value{false, value, {}});
}

void RegistryStore::SetString(const std::string& key, const std::string& name,
                              const std::u16string& value) {
  Put(key, name, Value{true, 0, value});
}

void RegistryStore::Remove(const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(FoldCase(key));
  // Only the value goes; its key stays and can still be opened.
  if (it != keys_.end()) it->second.erase(FoldCase(name));
}

void RegistryStore::CreateKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  keys_[FoldCase(key)];
}

void RegistryStore::Load(const Settings& settings) {
  for (const Settings::Entry& entry : settings.SectionAsWritten(kRegistrySettingsSection)) {
    const std::string& path = entry.first;
    const std::string& written = entry.second;
    // Drivers\TALMO\Laser\PortLog splits into the key Drivers\TALMO\Laser and the name PortLog.
    // Without a backslash the whole path is the name, under the empty key.
    const size_t last = path.rfind('\\');
    const std::string key = last == std::string::npos ? "" : path.substr(0, last);
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    // Tested before the number, so that a quoted "12" stays a string.
    if (IsQuoted(written)) {
      SetString(key, name, Utf8ToUtf16(std::string_view(written).substr(1, written.size() - 2)));
    } else if (const std::optional<uint32_t> number = ParseDword(written)) {
      SetDword(key, name, *number);
    } else {
      // Also takes numbers that ParseDword refused, such as one too large for 32 bits.
      SetString(key, name, Utf8ToUtf16(written));
    }
  }
}

Handle RegistryStore::OpenKey(const char* path) {
  const std::string folded = FoldCase(path);
  std::lock_guard lock(mutex_);
  if (keys_.count(folded) == 0) return kNullHandle;
  // Each opening gets its own handle, even for the same path, and closing one does not affect the
  // others.
  const Handle handle = next_handle_++;
  open_[handle] = folded;
  return handle;
}

// False for an unknown or closed handle as well as for a missing value; *value is then untouched.
bool RegistryStore::Find(Handle key, const char* name, Value* value) const {
  std::lock_guard lock(mutex_);
  auto open = open_.find(key);
  if (open == open_.end()) return false;
  auto values = keys_.find(open->second);
  if (values == keys_.end()) return false;
  auto found = values->second.find(FoldCase(name));
  if (found == values->second.end()) return false;
  *value = found->second;
  return true;
}

RegistryResult RegistryStore::QueryDword(Handle key, const char* name, uint32_t* value) {
  Value v;
  if (!Find(key, name, &v)) return RegistryResult::kNotFound;
  if (!v.is_string) {
    *value = v.dword;
    return RegistryResult::kOk;
  }
  // The terminating zero counts: a string of one unit takes 4 bytes and fits, while two units take
  // 6 and give kMoreData.
  const size_t bytes = (v.text.size() + 1) * sizeof(char16_t);
  if (bytes > sizeof *value) return RegistryResult::kMoreData;
  uint32_t raw = 0;
  std::memcpy(&raw, v.text.c_str(), bytes);
  *value = raw;
  return RegistryResult::kOk;
}

RegistryResult RegistryStore::QueryString(Handle key, const char* name, char16_t* buffer,
                                          uint32_t buffer_bytes) {
  Value v;
  if (!Find(key, name, &v)) return RegistryResult::kNotFound;
  if (!v.is_string) {
    // A DWORD is copied as its four raw bytes with no terminating zero added, so the buffer is not
    // necessarily a terminated string.
    if (buffer_bytes < sizeof v.dword) return RegistryResult::kMoreData;
    std::memcpy(buffer, &v.dword, sizeof v.dword);
    return RegistryResult::kOk;
  }
  const size_t bytes = (v.text.size() + 1) * sizeof(char16_t);
  if (bytes > buffer_bytes) return RegistryResult::kMoreData;
  std::memcpy(buffer, v.text.c_str(), bytes);
  return RegistryResult::kOk;
}

void RegistryStore::CloseKey(Handle key) {
  std::lock_guard lock(mutex_);
  // Erasing an unknown handle does nothing, so closing twice is harmless.
  open_.erase(key);
}

size_t RegistryStore::open_keys() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

}  // namespace vyn::platform

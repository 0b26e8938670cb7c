// The terminal's EEPROM access library "eeprom.dll" and the EEPROM behind
// it: a library that can be loaded, looked up and released, whose entry
// point E2pRead copies EEPROM bytes.
//
// What it models, as the scenario chooses (EepromScenario):
// - the library missing (loading fails), or present without "E2pRead";
// - E2pRead failing every read with a chosen code;
// - the EEPROM contents: 128 bytes, blank but for the model flag (offset 106
//   set to 1) unless the scenario writes them.
// E2pRead is a plain function: it reaches the EEPROM whose library was loaded
// last in the process. It refuses a second argument other than 0 and a read
// beyond the end.
//
// Thread-safe: the entry point may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/handle.h"

namespace vyn::sim {

inline constexpr const char* kEepromLibraryFile = "eeprom.dll";
inline constexpr const char* kEepromReadEntry = "E2pRead";
inline constexpr uint32_t kEepromBytes = 128;
inline constexpr uint32_t kEepromModelFlagOffset = 106;

// What E2pRead returns besides 0 (read) and the scenario's read error.
inline constexpr int32_t kEepromBadArgument = 87;
inline constexpr int32_t kEepromOutOfRange = 23;
// The entry point called with no EEPROM in the process any more.
inline constexpr int32_t kEepromNotAvailable = 21;

using EepromContents = std::array<uint8_t, kEepromBytes>;

constexpr EepromContents BlankEeprom() {
  EepromContents contents{};
  contents[kEepromModelFlagOffset] = 1;
  return contents;
}

struct EepromScenario {
  // Whether "eeprom.dll" can be loaded.
  bool present = true;
  // Whether it exports "E2pRead".
  bool entry_point = true;
  // Not 0: every read fails with this code and copies nothing.
  int32_t read_error = 0;
  EepromContents contents = BlankEeprom();
};

// One call of the entry point, as it came.
struct EepromRead {
  uint32_t offset;
  uint32_t reserved;
  uint32_t count;
  int32_t result;
};

class SimEeprom {
 public:
  explicit SimEeprom(const EepromScenario& scenario);
  ~SimEeprom();
  SimEeprom(const SimEeprom&) = delete;
  SimEeprom& operator=(const SimEeprom&) = delete;

  // ---- The library, as the terminal's library calls reach it ----
  // The library's handle when `file_name` names it (in any case) and it is
  // present; kNullHandle otherwise. Each load is counted and must be freed.
  platform::Handle Load(const char* file_name);
  // E2pRead's address, or nullptr for another name or a handle not loaded.
  void* GetProcAddress(platform::Handle library, const char* name);
  // False for a handle that is not loaded.
  bool Free(platform::Handle library);

  // What E2pRead does.
  int32_t Read(uint32_t offset, uint32_t reserved, uint8_t* buffer, uint32_t count);

  // ---- Control face ----
  EepromContents contents() const;
  void SetContents(const EepromContents& contents);
  void SetReadError(int32_t error);
  // Loads not yet freed.
  uint32_t loaded() const;
  uint32_t loads() const;
  uint32_t frees() const;
  std::vector<EepromRead> reads() const;

 private:
  mutable std::mutex mutex_;
  EepromScenario scenario_;
  uint32_t loads_ = 0;
  uint32_t frees_ = 0;
  std::vector<EepromRead> reads_;
};

}  // namespace vyn::sim

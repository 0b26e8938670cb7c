/*
 * Both requests load the EEPROM library, look up its read entry, make one read and free the
 * library again, so no handle or function pointer outlives a call. The swing read logs its
 * progress and outcome, while the model check reports only through its result. The exports at the
 * end turn the bool results into result codes.
 */
#include "service/eeprom_params.h"

#include <cstring>

#include "board/event_codes.h"
#include "board/event_log.h"
#include "interface/export_bodies.h"
#include "platform/os.h"

namespace vyn {

namespace {

constexpr uint32_t kLoggedSwingWords = 12;
constexpr uint32_t kWordsPerRecord = 4;
constexpr uint32_t kBytesPerWord = 4;
static_assert(kLoggedSwingWords * kBytesPerWord <= kEepromSwingBytes);

// The pointer is usable only while `library` stays loaded, so callers make their read before
// FreeLibrary. Null means the entry was not found.
platform::EepromReadFunction LookUpE2pRead(os::Handle library) {
  return reinterpret_cast<platform::EepromReadFunction>(
      os::GetProcAddress(library, kEepromReadEntryName));
}

// Word `index` of the block, little-endian.
uint32_t SwingWord(const uint8_t* block, uint32_t index) {
  const uint8_t* b = block + index * kBytesPerWord;
  // Each byte is widened before its shift, as a promoted int would reach its sign bit at << 24.
  // Bytes 01 02 00 00 give 0x0201.
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Three records of four words each; only the first carries the time.
void LogSwingWords(const uint8_t* block) {
  for (uint32_t first = 0; first < kLoggedSwingWords; first += kWordsPerRecord) {
    LogEvent(kEventEepromSwingResult, first == 0 ? os::TickCount() : 0, kEepromSwingRead,
             SwingWord(block, first), SwingWord(block, first + 1), SwingWord(block, first + 2),
             SwingWord(block, first + 3));
  }
}

void LogSwingStep(EepromSwingSub sub, uint32_t detail = 0) {
  LogEvent(kEventEepromSwingResult, os::TickCount(), sub, detail);
}

}  // namespace

bool GetEepromSwingParam(uint8_t* buffer) {
  LogEvent(kEventEepromSwingBegin, os::TickCount());
  const os::Handle library = os::LoadLibrary(kEepromLibraryName);
  if (library != os::kNullHandle) {
    if (const platform::EepromReadFunction e2p_read = LookUpE2pRead(library)) {
      const int32_t r = e2p_read(kEepromSwingOffset, 0, buffer, kEepromSwingBytes);
      if (r == 0) {
        os::FreeLibrary(library);
        LogSwingWords(buffer);
        return true;
      }
      // A failed read falls through to the next two steps as well, so it leaves three records; a
      // missing entry leaves two, and a library that did not load leaves one.
      LogSwingStep(kEepromReadFailed, static_cast<uint32_t>(r));
    }
    LogSwingStep(kEepromEntryMissingOrFailed);
    os::FreeLibrary(library);
  }
  LogSwingStep(kEepromSwingNotObtained);
  return false;
}

bool CheckEepromModel() {
  const os::Handle library = os::LoadLibrary(kEepromLibraryName);
  if (library == os::kNullHandle) return false;
  const platform::EepromReadFunction e2p_read = LookUpE2pRead(library);
  if (e2p_read == nullptr) {
    os::FreeLibrary(library);
    return false;
  }
  // Zeroed, so a read that succeeds without filling it counts as not set.
  uint8_t flag[kEepromModelBytes] = {};
  const int32_t r = e2p_read(kEepromModelOffset, 0, flag, kEepromModelBytes);
  os::FreeLibrary(library);
  return r == 0 && flag[0] == kEepromModelSet;
}

}  // namespace vyn

int32_t vyn::exports::LSCHwGetEepromSwingParam(uint8_t* buffer) {
  // The read goes into a local block, so the caller's buffer is left untouched on failure.
  uint8_t block[vyn::kEepromSwingBytes] = {};
  if (!vyn::GetEepromSwingParam(block)) return LscResultEepromFailed;
  std::memcpy(buffer, block, sizeof block);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwCheckEepromModel(void) {
  return vyn::CheckEepromModel() ? LscResultSuccess : LscResultEepromFailed;
}

// The scanner items the terminal keeps in its EEPROM: a 64-byte block of
// swing parameters and a model flag. They are read on request through the
// terminal's EEPROM access library, which is loaded for each request and
// released again before it ends. The library hands the swing block to its
// caller and does not apply it itself.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

inline constexpr const char* kEepromLibraryName = "eeprom.dll";
inline constexpr const char* kEepromReadEntryName = "E2pRead";

// EEPROM offsets as E2pRead takes them.
inline constexpr uint32_t kEepromSwingOffset = 54;
inline constexpr uint32_t kEepromSwingBytes = LscEepromSwingParamSize;
inline constexpr uint32_t kEepromModelOffset = 106;
inline constexpr uint32_t kEepromModelBytes = 4;
// The model flag is set when its first byte is this; the other three bytes
// do not count.
inline constexpr uint8_t kEepromModelSet = 1;

// Reads the swing block into `buffer` (64 bytes), logging event 4133 and
// then how it went in 4134 records: on success words 0 to 11 of the block,
// on failure the steps that failed, ending with sub-code 3.
bool GetEepromSwingParam(uint8_t* buffer);

// Whether the model flag is set. A failed read counts as not set. Writes no
// event.
bool CheckEepromModel();

}  // namespace vyn

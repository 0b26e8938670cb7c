// Caller symbology codes: the engine's code byte mapped onto the codes the
// caller knows, and the add-on flags of the UPC/EAN codes.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

// Codes with behaviour of their own. The codes without a family name are
// named after the configuration slot that governs them.
inline constexpr uint32_t kSymbologyNone = 0;  // no row matched, or rejected
inline constexpr uint32_t kSymbologyUpcEanFirst = 1;
inline constexpr uint32_t kSymbologyUpcEanLast = 5;
inline constexpr uint32_t kSymbologyUpcEan7 = 7;
inline constexpr uint32_t kSymbologyCode39 = 8;
inline constexpr uint32_t kSymbologyCodabar = 9;
inline constexpr uint32_t kSymbologySlot6 = 10;
inline constexpr uint32_t kSymbologySlot7 = 11;
inline constexpr uint32_t kSymbologyCode128 = 13;
inline constexpr uint32_t kSymbologySlot10 = 14;
inline constexpr uint32_t kSymbologyGs1_128 = 15;
inline constexpr uint32_t kSymbologySlot11 = 16;
inline constexpr uint32_t kSymbologySlot12 = 17;  // also governed by slot 15
inline constexpr uint32_t kSymbologySlot13 = 18;
inline constexpr uint32_t kSymbologySlot14 = 19;  // also governed by slot 16
inline constexpr uint32_t kSymbologyCode128Other = 23;

// The configuration slots (LscConfiguration::Slot, bit k of EnableFlags)
// that govern those codes.
inline constexpr int kSlotCode39 = 0;
inline constexpr int kSlotCodabar = 1;
inline constexpr int kSlotUpcEanAddon = 2;
inline constexpr int kSlotUpcEan = 3;
inline constexpr int kSlotUpcEan7Addon = 4;
inline constexpr int kSlotUpcEan7 = 5;
inline constexpr int kSlot6 = 6;
inline constexpr int kSlot7 = 7;
inline constexpr int kSlotCode128 = 9;
inline constexpr int kSlot10 = 10;
inline constexpr int kSlot11 = 11;
inline constexpr int kSlot12 = 12;
inline constexpr int kSlot13 = 13;
inline constexpr int kSlot14 = 14;
inline constexpr int kSlot15 = 15;
inline constexpr int kSlot16 = 16;

inline bool SlotEnabled(const LscConfiguration& configuration, int slot) {
  return (configuration.EnableFlags >> slot & 1u) != 0;
}

inline constexpr uint32_t kAddonFlags = LscAddon5Flag | LscAddon2Flag;
inline constexpr uint16_t kAddon2Length = 2;
inline constexpr uint16_t kAddon5Length = 5;

// The caller code of an engine code byte; kSymbologyNone for a byte in no row.
uint32_t ConvertSymbology(uint8_t engine_code);

// Removes the add-on its flag announces from the end of the data, clears the
// flag and writes a 0 byte at the new end. Data no longer than the add-on, or
// a code without a flag, is left as it is and reported as not cut.
bool CutAddon(uint8_t* data, uint16_t* length, uint32_t* symbology);

}  // namespace vyn

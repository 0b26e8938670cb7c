// The four constant tables the caller builds its settings from: the default
// configuration, the allowed length ranges, the allowed option values and the
// functions the caller may use. Their bytes are part of the interface; the
// driver itself never reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "VynHw.h"

namespace vyn {

namespace capability_detail {

// The slot rows of the default record; slots 17..31 are unused and hold
// FF 00 00 00 00 00. Columns: Reserved, MinLength, MaxLength, Option,
// CheckVerify, CheckTransmit.
inline constexpr LscSymbologySlot kDefaultSlots[LscEnabledSlotCount] = {
    /*  0 */ {0xFF, 0x02, 0x30, 0x00, 0x00, 0x01},
    /*  1 */ {0xFF, 0x02, 0x32, 0x00, 0x00, 0x00},
    /*  2 */ {0xFF, 0x0A, 0x12, 0x00, 0x01, 0x01},
    /*  3 */ {0xFF, 0x08, 0x0D, 0x00, 0x01, 0x01},
    /*  4 */ {0xFF, 0x09, 0x0C, 0x00, 0x01, 0x01},
    /*  5 */ {0xFF, 0x07, 0x07, 0x00, 0x01, 0x01},
    /*  6 */ {0xFF, 0x02, 0x30, 0x00, 0x01, 0x01},
    /*  7 */ {0xFF, 0x04, 0x3C, 0x00, 0x01, 0x01},
    /*  8 */ {0xFF, 0x03, 0x3C, 0x00, 0x01, 0x00},
    /*  9 */ {0xFF, 0x02, 0x64, 0x00, 0x01, 0x00},
    /* 10 */ {0xFF, 0x02, 0x32, 0x00, 0x01, 0x01},
    /* 11 */ {0xFF, 0x04, 0x32, 0x00, 0x00, 0x01},
    /* 12 */ {0xFF, 0x0E, 0x0E, 0x00, 0x01, 0x01},
    /* 13 */ {0xFF, 0x0E, 0x0E, 0x00, 0x01, 0x01},
    /* 14 */ {0xFF, 0x01, 0x4A, 0x00, 0x01, 0x01},
    /* 15 */ {0xFF, 0x0E, 0x0E, 0x00, 0x01, 0x01},
    /* 16 */ {0xFF, 0x01, 0x4A, 0x00, 0x01, 0x01},
};
inline constexpr LscSymbologySlot kDefaultUnusedSlot = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr LscConfiguration MakeDefaultConfiguration() {
  LscConfiguration record{};
  record.EnableFlags = 0x1FFFF;  // slots 0..16 on
  for (int k = 0; k < LscSlotCount; ++k) {
    record.Slot[k] = k < LscEnabledSlotCount ? kDefaultSlots[k] : kDefaultUnusedSlot;
  }
  // Bytes 196..203: 01 00 01 02 00 04 00 0D.
  record.ReadMode = 0x01;
  const uint8_t unused197[6] = {0x00, 0x01, 0x02, 0x00, 0x04, 0x00};
  for (int i = 0; i < 6; ++i) record.Unused197[i] = unused197[i];
  record.EngineOptions = 0x0D;
  // The 32-bit fields at 204, 208, ..., 248: 1, 1, 3, 0, 3, 0, 0, 0x103, 0, 0, 1, 1.
  record.DecodeLevel = 1;
  const uint32_t unused208[7] = {1, 3, 0, 3, 0, 0, 0x103};
  for (int i = 0; i < 7; ++i) record.Unused208[i] = unused208[i];
  record.SwingEnable = 0;
  const uint32_t unused240[3] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) record.Unused240[i] = unused240[i];
  return record;
}

}  // namespace capability_detail

// The record LSCHwGetDefaultSettings hands out. With the default start-up
// options it translates into exactly the template values of the command table.
inline constexpr LscConfiguration DefaultConfiguration =
    capability_detail::MakeDefaultConfiguration();

// The allowed length ranges, in the layout of LscConfiguration.
extern const LscConfiguration AvailableDigitTable;

// The allowed option values, LscAvailableSelectSize bytes of lists.
template <size_t N>
struct SelectList {
  uint8_t Byte[N];
};
inline constexpr uint32_t kSlotSelectListBytes = 24;
inline constexpr uint32_t kByteFieldListBytes = 8;
inline constexpr uint32_t kByteFieldCount = 8;   // record bytes 196..203
inline constexpr uint32_t kWordFieldCount = 12;  // the 32-bit fields at 204..248
inline constexpr uint32_t kWordListBytes = 32;
inline constexpr uint32_t kWordListCount = 14;

struct AvailableSelect {
  // List 3k + f belongs to slot k: f = 0 Option, 1 CheckVerify, 2 CheckTransmit.
  SelectList<kSlotSelectListBytes> SlotList[LscSlotCount][3];
  SelectList<kByteFieldListBytes> ByteFieldList[kByteFieldCount];
  // Two little-endian 32-bit numbers (smallest, largest), or eight 0xFF bytes.
  SelectList<8> WordFieldRange[kWordFieldCount];
  // Little-endian 32-bit values ended by 0xFFFFFFFF and padded with 0.
  SelectList<kWordListBytes> WordList[kWordListCount];
};
static_assert(sizeof(AvailableSelect) == LscAvailableSelectSize);
static_assert(offsetof(AvailableSelect, ByteFieldList) == 2304);
static_assert(offsetof(AvailableSelect, WordFieldRange) == 2368);
static_assert(offsetof(AvailableSelect, WordList) == 2464);

extern const AvailableSelect AvailableSelectTable;

// The functions the caller may use: (id, value) pairs, value 0 = supported,
// NotFoundValue = listed but not supported; ended by the id kSupportApiEnd.
struct SupportApiEntry {
  int32_t Id;
  int32_t Value;
};
static_assert(sizeof(SupportApiEntry) == 8);
inline constexpr int32_t kSupportApiEnd = -1;
inline constexpr uint32_t kSupportApiIds = 57;

extern const std::array<SupportApiEntry, kSupportApiIds + 1> SupportApiTable;

}  // namespace vyn

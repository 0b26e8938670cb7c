#include "interface/capability_tables.h"

#include <array>
#include <initializer_list>

namespace vyn {
namespace {

// ---- Available digits ----------------------------------------------------

// Per slot, bytes +1 and +2 are the smallest and largest length the caller
// may set (FF FF: not settable); slot 9's byte +3 masks the Option bits that
// may be set.
constexpr LscSymbologySlot kDigitSlots[LscEnabledSlotCount] = {
    /*  0 */ {0x00, 0x02, 0x30, 0x00, 0x00, 0x00},
    /*  1 */ {0x00, 0x02, 0x32, 0x00, 0x00, 0x00},
    /*  2 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /*  3 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /*  4 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /*  5 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /*  6 */ {0x00, 0x02, 0x30, 0x00, 0x00, 0x00},
    /*  7 */ {0x00, 0x04, 0x3C, 0x00, 0x00, 0x00},
    /*  8 */ {0x00, 0x01, 0x3C, 0x00, 0x00, 0x00},
    /*  9 */ {0x00, 0x01, 0x64, 0xCE, 0x00, 0x00},
    /* 10 */ {0x00, 0x02, 0x32, 0x00, 0x00, 0x00},
    /* 11 */ {0x00, 0x01, 0x32, 0x00, 0x00, 0x00},
    /* 12 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /* 13 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /* 14 */ {0x00, 0x01, 0x4A, 0x00, 0x00, 0x00},
    /* 15 */ {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    /* 16 */ {0x00, 0x01, 0x4A, 0x00, 0x00, 0x00},
};
constexpr LscSymbologySlot kDigitSlot30 = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
constexpr LscSymbologySlot kDigitSlot31 = {0x02, 0x3C, 0x01, 0x32, 0x01, 0x30};

constexpr LscConfiguration MakeAvailableDigitTable() {
  LscConfiguration table{};  // slots 17..29 and bytes 196..251 are zero
  table.EnableFlags = 0x1FFFF;
  for (int k = 0; k < LscEnabledSlotCount; ++k) table.Slot[k] = kDigitSlots[k];
  table.Slot[30] = kDigitSlot30;
  table.Slot[31] = kDigitSlot31;
  // Bytes 232 and 233 are FF 01: the low half of the 32-bit field at 232.
  table.Unused208[6] = 0x000001FF;
  return table;
}

// ---- Available select values ---------------------------------------------

constexpr uint8_t kListEnd = 0xFF;
constexpr uint32_t kWordListEnd = 0xFFFFFFFF;

// The first `count` bytes set to `byte`, the rest 0.
template <size_t N>
constexpr SelectList<N> Filled(uint8_t byte, size_t count = N) {
  SelectList<N> list{};
  for (size_t i = 0; i < count; ++i) list.Byte[i] = byte;
  return list;
}

// The values, the end mark, then zero padding. A list too long for its size
// fails to compile: the table is built at compile time.
template <size_t N>
constexpr SelectList<N> ValueList(std::initializer_list<uint8_t> values) {
  SelectList<N> list{};
  size_t i = 0;
  for (uint8_t value : values) list.Byte[i++] = value;
  list.Byte[i] = kListEnd;
  return list;
}

template <size_t N>
constexpr void PutWord(SelectList<N>& list, size_t offset, uint32_t word) {
  for (size_t b = 0; b < 4; ++b) list.Byte[offset + b] = static_cast<uint8_t>(word >> (8 * b));
}

constexpr SelectList<8> WordRange(uint32_t smallest, uint32_t largest) {
  SelectList<8> range{};
  PutWord(range, 0, smallest);
  PutWord(range, 4, largest);
  return range;
}

constexpr SelectList<kWordListBytes> WordList(std::initializer_list<uint32_t> values) {
  SelectList<kWordListBytes> list{};
  size_t offset = 0;
  for (uint32_t value : values) {
    PutWord(list, offset, value);
    offset += 4;
  }
  PutWord(list, offset, kWordListEnd);
  return list;
}

constexpr SelectList<kSlotSelectListBytes> List(std::initializer_list<uint8_t> values) {
  return ValueList<kSlotSelectListBytes>(values);
}
constexpr SelectList<kByteFieldListBytes> Short(std::initializer_list<uint8_t> values) {
  return ValueList<kByteFieldListBytes>(values);
}

// A list of nothing but 0xFF offers nothing to select; an empty list is the
// end mark alone.
constexpr auto kAllFF = Filled<kSlotSelectListBytes>(0xFF);
constexpr auto kEmpty = List({});
constexpr auto kShortAllFF = Filled<kByteFieldListBytes>(0xFF);
constexpr auto kRangeAllFF = Filled<8>(0xFF);
constexpr auto kWordAllFF = Filled<kWordListBytes>(0xFF);

struct SlotSelectRow {
  SelectList<kSlotSelectListBytes> option, check_verify, check_transmit;
};

constexpr SlotSelectRow kSlotSelectRows[LscEnabledSlotCount] = {
    /*  0 */ {List({0x00, 0x01, 0x02, 0x03}), List({0x00, 0x01}), List({0x00, 0x01})},
    /*  1 */ {List({0x00, 0x01}), List({0x00, 0x01}), List({0x00, 0x01})},
    /*  2 */ {List({0x00, 0x01}), List({0x01}), List({0x01})},
    /*  3 */ {List({0x00, 0x01, 0x0E}), List({0x01}), List({0x01})},
    /*  4 */ {List({0x00, 0x01}), List({0x01}), List({0x00, 0x01})},
    /*  5 */ {List({0x00, 0x01, 0x02}), List({0x01}), List({0x00, 0x01})},
    /*  6 */ {kAllFF, List({0x00, 0x01}), List({0x00, 0x01})},
    /*  7 */ {kAllFF, List({0x00, 0x01}), List({0x00, 0x01})},
    /*  8 */ {kAllFF, List({0x01}), List({0x00})},
    /*  9 */
    {List({0x00, 0x04, 0x08, 0x02, 0x06, 0x0A, 0x40, 0x80, 0xC0}), List({0x01, 0x00}),
     List({0x00})},
    /* 10 */ {kAllFF, List({0x01, 0x03}), List({0x00, 0x01})},
    /* 11 */ {kAllFF, List({0x00, 0x01, 0x02, 0x03, 0x04}), List({0x01})},
    /* 12 */ {List({0x00, 0x01}), List({0x01}), List({0x01})},
    /* 13 */ {List({0x00, 0x01}), List({0x01}), List({0x01})},
    /* 14 */ {kAllFF, List({0x01}), List({0x01})},
    /* 15 */ {List({0x00, 0x01}), List({0x01}), List({0x01})},
    /* 16 */ {kAllFF, List({0x01}), List({0x01})},
};

// One list for each of the record bytes 196..203, in order.
constexpr SelectList<kByteFieldListBytes> kByteFieldLists[kByteFieldCount] = {
    /* 196 */ Short({0x00, 0x01}),
    /* 197 */ kShortAllFF,
    /* 198 */ Short({0x00, 0x01}),
    /* 199 */ Short({0x00, 0x02}),
    /* 200 */ Short({0x00, 0x03, 0x04}),
    /* 201 */ Short({0x00, 0x01, 0x02, 0x03, 0x04}),
    /* 202 */ Short({0x00, 0x01}),
    /* 203 */ kShortAllFF,
};

constexpr AvailableSelect MakeAvailableSelectTable() {
  AvailableSelect table{};
  for (int k = 0; k < LscSlotCount; ++k) {
    const SlotSelectRow row =
        k < LscEnabledSlotCount ? kSlotSelectRows[k] : SlotSelectRow{kEmpty, kEmpty, kEmpty};
    table.SlotList[k][0] = row.option;
    table.SlotList[k][1] = row.check_verify;
    table.SlotList[k][2] = row.check_transmit;
  }
  for (uint32_t i = 0; i < kByteFieldCount; ++i) table.ByteFieldList[i] = kByteFieldLists[i];

  // The fields at 204, 208 and 212 range over 1..9; the other nine offer nothing.
  for (uint32_t i = 0; i < kWordFieldCount; ++i) table.WordFieldRange[i] = kRangeAllFF;
  for (uint32_t i = 0; i < 3; ++i) table.WordFieldRange[i] = WordRange(1, 9);

  // Bytes 2464..2591 hold four lists; 2592..2907 are all 0xFF and the
  // table's last four bytes, 2908..2911, are 0.
  table.WordList[0] = WordList({0, 1});
  table.WordList[1] = kWordAllFF;
  table.WordList[2] = WordList({0, 1, 2, 3});
  table.WordList[3] = WordList({0, 1});
  for (uint32_t i = 4; i < kWordListCount; ++i) table.WordList[i] = kWordAllFF;
  table.WordList[kWordListCount - 1] = Filled<kWordListBytes>(0xFF, kWordListBytes - 4);
  return table;
}

// ---- Supported functions -------------------------------------------------

constexpr int32_t kSupported = 0;
constexpr int32_t kNotSupported = NotFoundValue;

// The listed ids in table order, and those among them that are not supported.
constexpr int32_t kListedIds[kSupportApiIds] = {
    7,   8,   9,   10,  11,  12,  85,  86,  92,  93,  105, 106, 107, 108, 39,  40,  81,  82,  83,
    84,  87,  88,  89,  90,  91,  95,  96,  97,  98,  99,  100, 101, 104, 109, 110, 111, 112, 141,
    147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 162, 163, 164, 165, 166, 167,
};
constexpr int32_t kUnsupportedIds[] = {147, 148, 149, 152, 153, 154, 155, 156, 162, 163, 164, 165};

constexpr bool IsUnsupported(int32_t id) {
  for (int32_t unsupported : kUnsupportedIds) {
    if (id == unsupported) return true;
  }
  return false;
}

constexpr std::array<SupportApiEntry, kSupportApiIds + 1> MakeSupportApiTable() {
  std::array<SupportApiEntry, kSupportApiIds + 1> table{};
  for (uint32_t i = 0; i < kSupportApiIds; ++i) {
    table[i] = {kListedIds[i], IsUnsupported(kListedIds[i]) ? kNotSupported : kSupported};
  }
  table[kSupportApiIds] = {kSupportApiEnd, kNotSupported};
  return table;
}

}  // namespace

constexpr LscConfiguration AvailableDigitTable = MakeAvailableDigitTable();
constexpr AvailableSelect AvailableSelectTable = MakeAvailableSelectTable();

constexpr std::array<SupportApiEntry, kSupportApiIds + 1> SupportApiTable = MakeSupportApiTable();

}  // namespace vyn

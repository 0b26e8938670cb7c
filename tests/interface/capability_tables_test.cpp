#include "interface/capability_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "VynHw.h"
#include "support/bytes.h"

namespace vyn::test {
namespace {

// "FF 02 30" -> {0xFF, 0x02, 0x30}
Bytes Hex(const std::string& text) {
  // Reading stops at the first token that is not hexadecimal, so a typing error in an expected row
  // shortens the result and shows up as a size mismatch.
  Bytes bytes;
  std::istringstream in(text);
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// The range is not checked: offset + count must not exceed the size. A count of 0 at the very end
// is valid and gives an empty result.
Bytes Slice(const Bytes& bytes, size_t offset, size_t count) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(offset),
               bytes.begin() + static_cast<ptrdiff_t>(offset + count));
}

// Reads four bytes, lowest first: FF FF 01 00 gives 0x1FFFF. The top byte is made unsigned before
// the shift, because a promoted int would overflow into its sign bit from 0x80 up.
uint32_t Word(const Bytes& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// A 24-byte list holding `values`, the end mark and zero padding.
Bytes ListOf(const std::string& values, size_t size) {
  // The values must number fewer than `size`, or the resize cuts off the end mark. "00 01" with
  // size 8 becomes 00 01 FF 00 00 00 00 00.
  Bytes list = Hex(values);
  list.push_back(0xFF);
  list.resize(size, 0x00);
  return list;
}

constexpr uint8_t kCanary = 0xA5;

// Calls one of the copying exports on a buffer with room to spare and checks
// that it wrote exactly `size` bytes.
template <typename Fn>
Bytes CopiedTable(size_t size, Fn copy) {
  // The 16 extra bytes catch a write past the end. A byte inside the table that the export leaves
  // alone keeps the canary value, and is left for the caller's comparison to notice.
  Bytes buffer(size + 16, kCanary);
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
  // compile in a function that returns one.
  EXPECT_EQ(copy(buffer.data()), LscResultSuccess);
  for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kCanary) << "byte " << i;
  buffer.resize(size);
  return buffer;
}

Bytes DefaultSettings() {
  return CopiedTable(LscConfigurationSize, [](uint8_t* buffer) {
    return LSCHwGetDefaultSettings(reinterpret_cast<LscConfiguration*>(buffer));
  });
}

Bytes AvailableDigit() {
  return CopiedTable(LscConfigurationSize, [](uint8_t* buffer) {
    return LSCHwGetAvailableDigit(reinterpret_cast<LscConfiguration*>(buffer));
  });
}

Bytes AvailableSelect() { return CopiedTable(LscAvailableSelectSize, LSCHwGetAvailableSelect); }

// A 4-byte word comes first, then 6 bytes per slot. Slot 0 starts at 4 and slot 31 at 190, which
// ends at 196, where the byte fields begin.
size_t SlotOffset(int k) { return 4 + 6 * static_cast<size_t>(k); }

TEST(CapabilityTables, DefaultSettingsHoldTheDocumentedRecord) {
  const Bytes record = DefaultSettings();
  // Bits 0 to 16 are set, as many as there are rows in the array below.
  EXPECT_EQ(Word(record, 0), 0x1FFFFu);

  const char* const slots[] = {"FF 02 30 00 00 01", "FF 02 32 00 00 00", "FF 0A 12 00 01 01",
                               "FF 08 0D 00 01 01", "FF 09 0C 00 01 01", "FF 07 07 00 01 01",
                               "FF 02 30 00 01 01", "FF 04 3C 00 01 01", "FF 03 3C 00 01 00",
                               "FF 02 64 00 01 00", "FF 02 32 00 01 01", "FF 04 32 00 00 01",
                               "FF 0E 0E 00 01 01", "FF 0E 0E 00 01 01", "FF 01 4A 00 01 01",
                               "FF 0E 0E 00 01 01", "FF 01 4A 00 01 01"};
  for (int k = 0; k < LscSlotCount; ++k) {
    SCOPED_TRACE(k);
    // The test on k comes before the index, so the 17-row array is not read past its end; the
    // later slots must all hold the same filler.
    EXPECT_EQ(Slice(record, SlotOffset(k), 6), Hex(k < 17 ? slots[k] : "FF 00 00 00 00 00"));
  }

  EXPECT_EQ(Slice(record, 196, 8), Hex("01 00 01 02 00 04 00 0D"));
  const uint32_t fields[] = {1, 1, 3, 0, 3, 0, 0, 0x103, 0, 0, 1, 1};
  // Twelve words from 204 to 248 take the comparison up to byte 251, with no gap after the eight
  // bytes at 196.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Word(record, 204 + 4 * i), fields[i]) << 204 + 4 * i;

  // The same facts by field name, as the translation reads them.
  EXPECT_EQ(DefaultConfiguration.ReadMode, 1);
  EXPECT_EQ(DefaultConfiguration.EngineOptions, 0x0D);
  EXPECT_EQ(DefaultConfiguration.DecodeLevel, 1);
  EXPECT_EQ(DefaultConfiguration.SwingEnable, 0u);
  // Ties the named fields to the raw bytes above: the export must hand out this very object,
  // padding included.
  EXPECT_EQ(std::memcmp(&DefaultConfiguration, record.data(), record.size()), 0);
}

TEST(CapabilityTables, AvailableDigitHoldsTheLengthRanges) {
  const Bytes table = AvailableDigit();
  EXPECT_EQ(Word(table, 0), 0x1FFFFu);

  const char* const slots[] = {"00 02 30 00 00 00", "00 02 32 00 00 00", "00 FF FF 00 00 00",
                               "00 FF FF 00 00 00", "00 FF FF 00 00 00", "00 FF FF 00 00 00",
                               "00 02 30 00 00 00", "00 04 3C 00 00 00", "00 01 3C 00 00 00",
                               "00 01 64 CE 00 00", "00 02 32 00 00 00", "00 01 32 00 00 00",
                               "00 FF FF 00 00 00", "00 FF FF 00 00 00", "00 01 4A 00 00 00",
                               "00 FF FF 00 00 00", "00 01 4A 00 00 00"};
  for (int k = 0; k < LscSlotCount; ++k) {
    SCOPED_TRACE(k);
    // Slots 17 to 29 are zero, and the last two have contents of their own, at offsets 184 and
    // 190.
    const char* expected = k < 17    ? slots[k]
                           : k < 30  ? "00 00 00 00 00 00"
                           : k == 30 ? "00 01 00 00 00 00"
                                     : "02 3C 01 32 01 30";
    EXPECT_EQ(Slice(table, SlotOffset(k), 6), Hex(expected));
  }

  // Bytes 232 and 233 form the low half of the word at 204 + 4 * 7, which reads as 0x01FF; the
  // rest up to byte 251 is zero.
  for (size_t i = 196; i < 252; ++i) {
    const uint8_t expected = i == 232 ? 0xFF : i == 233 ? 0x01 : 0x00;
    EXPECT_EQ(table[i], expected) << "byte " << i;
  }
}

TEST(CapabilityTables, AvailableSelectListsPerSlot) {
  const Bytes table = AvailableSelect();
  const Bytes all_ff(24, 0xFF);
  struct Row {
    const char* option;  // nullptr: a list of 24 x 0xFF
    const char* check_verify;
    const char* check_transmit;
  };
  const Row rows[] = {
      {"00 01 02 03", "00 01", "00 01"},
      {"00 01", "00 01", "00 01"},
      {"00 01", "01", "01"},
      {"00 01 0E", "01", "01"},
      {"00 01", "01", "00 01"},
      {"00 01 02", "01", "00 01"},
      {nullptr, "00 01", "00 01"},
      {nullptr, "00 01", "00 01"},
      {nullptr, "01", "00"},
      {"00 04 08 02 06 0A 40 80 C0", "01 00", "00"},
      {nullptr, "01 03", "00 01"},
      {nullptr, "00 01 02 03 04", "01"},
      {"00 01", "01", "01"},
      {"00 01", "01", "01"},
      {nullptr, "01", "01"},
      {"00 01", "01", "01"},
      {nullptr, "01", "01"},
  };
  for (int k = 0; k < LscSlotCount; ++k) {
    SCOPED_TRACE(k);
    const Row row = k < 17 ? rows[k] : Row{"", "", ""};
    // Each slot owns three lists in a row, 72 bytes in all. For slot 5 they start at 360, 384 and
    // 408.
    const size_t list = 3 * static_cast<size_t>(k) * 24;
    EXPECT_EQ(Slice(table, list, 24), row.option ? ListOf(row.option, 24) : all_ff);
    EXPECT_EQ(Slice(table, list + 24, 24), ListOf(row.check_verify, 24));
    EXPECT_EQ(Slice(table, list + 48, 24), ListOf(row.check_transmit, 24));
  }
}

TEST(CapabilityTables, AvailableSelectListsAreWellFormed) {
  const Bytes table = AvailableSelect();
  // Every 24-byte list is all 0xFF, or values, one 0xFF, then nothing but zeros.
  for (size_t list = 0; list < 96; ++list) {
    SCOPED_TRACE(list);
    const Bytes bytes = Slice(table, list * 24, 24);
    // Such a list has to be passed over here: its first byte would count as the end mark and the
    // 0xFF bytes behind it would fail the zero check.
    if (bytes == Bytes(24, 0xFF)) continue;
    size_t end = 0;
    while (end < 24 && bytes[end] != 0xFF) ++end;
    // Fatal, because with end at 24 the unsigned 23 - end below would wrap around to a huge count.
    ASSERT_LT(end, 24u) << "no end mark";
    // When the mark sits in the last byte, end is 23 and both sides are empty.
    EXPECT_EQ(Slice(bytes, end + 1, 23 - end), Bytes(23 - end, 0x00));
  }
}

// The regions checked here follow one another: 8-byte lists from 2304, pairs of words from 2368,
// 32-byte lists from 2464, 0xFF filling from 2592 and four zero bytes at 2908.
TEST(CapabilityTables, AvailableSelectRecordFieldLists) {
  const Bytes table = AvailableSelect();
  // Record bytes 196..203: one 8-byte list each.
  const char* const byte_fields[] = {"00 01",    nullptr,          "00 01", "00 02",
                                     "00 03 04", "00 01 02 03 04", "00 01", nullptr};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(196 + i);
    EXPECT_EQ(Slice(table, 2304 + 8 * i, 8),
              byte_fields[i] ? ListOf(byte_fields[i], 8) : Bytes(8, 0xFF));
  }

  // The 32-bit fields at 204..248: (smallest, largest) or eight 0xFF.
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(204 + 4 * i);
    const size_t entry = 2368 + 8 * i;
    // Only the fields at 204, 208 and 212 carry a range, 1 to 9 in each.
    if (i < 3) {
      EXPECT_EQ(Word(table, entry), 1u);
      EXPECT_EQ(Word(table, entry + 4), 9u);
    } else {
      EXPECT_EQ(Slice(table, entry, 8), Bytes(8, 0xFF));
    }
  }

  // 32-byte lists of 32-bit values.
  const auto word_list = [](std::initializer_list<uint32_t> values) {
    Bytes list;
    for (uint32_t value : values) {
      for (int b = 0; b < 4; ++b) list.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
    // The end mark is a whole word here. {0, 1} gives eight value bytes, four 0xFF and 20 zeros;
    // more than seven values would push the mark out of the 32 bytes.
    list.insert(list.end(), 4, 0xFF);
    list.resize(32, 0x00);
    return list;
  };
  EXPECT_EQ(Slice(table, 2464, 32), word_list({0, 1}));
  EXPECT_EQ(Slice(table, 2496, 32), Bytes(32, 0xFF));
  EXPECT_EQ(Slice(table, 2528, 32), word_list({0, 1, 2, 3}));
  EXPECT_EQ(Slice(table, 2560, 32), word_list({0, 1}));
  EXPECT_EQ(Slice(table, 2592, 2908 - 2592), Bytes(2908 - 2592, 0xFF));
  EXPECT_EQ(Slice(table, 2908, 4), Bytes(4, 0x00));
}

TEST(CapabilityTables, SupportApiTableHoldsFiftySevenIdsAndTheEndMark) {
  const std::vector<int32_t> ids = {7,   8,   9,   10,  11,  12,  85,  86,  92,  93,  105, 106,
                                    107, 108, 39,  40,  81,  82,  83,  84,  87,  88,  89,  90,
                                    91,  95,  96,  97,  98,  99,  100, 101, 104, 109, 110, 111,
                                    112, 141, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
                                    157, 158, 159, 162, 163, 164, 165, 166, 167};
  // These ids are in the table all the same; what sets them apart is the value stored with them.
  const std::set<int32_t> unsupported = {147, 148, 149, 152, 153, 154,
                                         155, 156, 162, 163, 164, 165};
  // Keeps the loop and the index of the end mark below in step with the list: entries 0 to 56 are
  // ids, entry 57 closes the table.
  ASSERT_EQ(ids.size(), 57u);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(SupportApiTable[i].Id, ids[i]);
    EXPECT_EQ(SupportApiTable[i].Value, unsupported.count(ids[i]) ? NotFoundValue : 0);
  }
  EXPECT_EQ(SupportApiTable[57].Id, -1);
}

// The result tells whether an id is listed, and the value tells what is stored for it, so 147
// answers 0 together with NotFoundValue. The id -1 is asked because a search that compared the end
// mark too would find it.
TEST(CapabilityTables, CheckSupportApiAnswersListedAndUnlistedIds) {
  struct Case {
    int32_t id;
    int32_t result;
    int32_t value;
  };
  for (const Case& c :
       {Case{7, 0, 0}, Case{167, 0, 0}, Case{39, 0, 0}, Case{150, 0, 0},
        Case{147, 0, NotFoundValue}, Case{165, 0, NotFoundValue}, Case{1, 101, NotFoundValue},
        Case{-1, 101, NotFoundValue}, Case{0, 101, NotFoundValue}, Case{146, 101, NotFoundValue},
        Case{168, 101, NotFoundValue}}) {
    SCOPED_TRACE(c.id);
    // A start value that no case expects, which proves that the call writes its output even when
    // it answers 101.
    int32_t value = 12345;
    EXPECT_EQ(LSCHwCheckSupportAPI(c.id, &value), c.result);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace vyn::test

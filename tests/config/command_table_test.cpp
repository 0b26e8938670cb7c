/*
 * Runs the command table helpers on the table in g_state and compares the result byte by byte with
 * the template records. Marker values, altered templates or filled records are put in place first,
 * so both a missing write and a stray one show. The checks on single entries build their entry
 * locally, while the revision check sets the revision bytes and their length together before it
 * asks.
 */
#include "config/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "command_entries.h"
#include "config/command_templates.h"
#include "interface/driver_state.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

// Records 0 to 56 hold packets and record 57 is the end record, so 57 is both the count and the
// index where copying must stop.
constexpr uint32_t kTemplateCount = 57;

bool AllBytesAre(const uint8_t* bytes, uint8_t value) {
  for (uint32_t i = 0; i < kCommandBytes; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

class CommandTableTest : public SimTest {
 protected:
  // Marks every byte of the table, so that what a helper leaves alone shows.
  void MarkWholeTable(uint8_t command_mark, uint8_t last_sent_mark) {
    // The two arrays of an entry get separate marks, so a helper that writes to the wrong one is
    // caught as well.
    for (MdlCommandEntry& entry : g_state.CommandTable.Entry) {
      std::memset(entry.Command, command_mark, kCommandBytes);
      std::memset(entry.LastSent, last_sent_mark, kCommandBytes);
    }
  }
  MdlCommandEntry& entry(uint32_t i) { return g_state.CommandTable.Entry[i]; }
};

TEST_F(CommandTableTest, FillCopiesTheRecordsBeforeTheEndRecordIntoCommandOnly) {
  MarkWholeTable(0xAA, 0xEE);
  FillCommandTable(DefaultCommandTemplates);
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    if (i < kTemplateCount) {
      EXPECT_EQ(std::memcmp(entry(i).Command, DefaultCommandTemplates.Record[i], kCommandBytes), 0);
    } else {
      EXPECT_TRUE(AllBytesAre(entry(i).Command, 0xAA)) << "the end record is not copied";
    }
    EXPECT_TRUE(AllBytesAre(entry(i).LastSent, 0xEE));
  }
}

TEST_F(CommandTableTest, FillStopsAtTheFirstRecordOfLengthZero) {
  CommandTemplateTable templates = DefaultCommandTemplates;
  // Only the length byte is cleared, so the rest of record 3 still holds its packet and would show
  // in entry 3 if it were copied. The later entries are expected to be zero, which needs a table
  // that is zero when the test begins.
  templates.Record[3][0] = 0;
  FillCommandTable(templates);
  EXPECT_EQ(std::memcmp(entry(2).Command, templates.Record[2], kCommandBytes), 0);
  for (uint32_t i = 3; i < kCommandTableEntries; ++i) {
    EXPECT_TRUE(AllBytesAre(entry(i).Command, 0)) << "entry " << i;
  }
}

// Parameter 0x50 gets 0x09, a value neither built-in table holds there, so finding it afterwards
// proves that the source is the live copy in g_state. An index found in the table also serves as a
// record index because the fill keeps the order of the records.
TEST_F(CommandTableTest, OverlayCopiesTheLiveAltTemplates) {
  FillCommandTable(DefaultCommandTemplates);
  const int parameter50 = FindEntry(g_state.CommandTable, Parameter(0x50));
  const int special18 = FindEntry(g_state.CommandTable, Special(0x18));
  ASSERT_GE(parameter50, 0);
  ASSERT_GE(special18, 0);
  // The registry may have set parameter 0x50 in the live copy.
  g_state.AltCommandTemplates.Record[parameter50][6] = 0x09;

  ApplyRevisionOverlay();

  for (uint32_t i = 0; i < kTemplateCount; ++i) {
    for (uint32_t b = 0; b < kCommandBytes; ++b) {
      uint8_t expected = DefaultCommandTemplates.Record[i][b];
      if (i == static_cast<uint32_t>(special18) && b == 8) expected = 0x67;
      if (i == static_cast<uint32_t>(parameter50) && b == 6) expected = 0x09;
      EXPECT_EQ(entry(i).Command[b], expected) << "entry " << i << " byte " << b;
    }
  }
}

TEST_F(CommandTableTest, ClearLastSentClearsAsManyEntriesAsThereAreTemplates) {
  MarkWholeTable(0xAA, 0xEE);
  ClearLastSent();
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_TRUE(AllBytesAre(entry(i).LastSent, i < kTemplateCount ? 0x00 : 0xEE));
    EXPECT_TRUE(AllBytesAre(entry(i).Command, 0xAA));
  }
}

TEST(CommandEntryTest, ChangedComparesAllThirtyTwoBytes) {
  MdlCommandEntry entry{};
  std::memcpy(entry.Command, DefaultCommandTemplates.Record[12], kCommandBytes);
  std::memcpy(entry.LastSent, entry.Command, kCommandBytes);
  EXPECT_FALSE(EntryChanged(entry));

  // The packet of record 12 is 7 bytes long, so bytes 7 and 31 lie behind it and still count as a
  // change.
  for (const uint32_t byte : {0u, 6u, 7u, 31u}) {
    MdlCommandEntry changed = entry;
    changed.Command[byte] ^= 0x01;
    EXPECT_TRUE(EntryChanged(changed)) << "byte " << byte;
  }
  MdlCommandEntry never_sent = entry;
  // A LastSent of zeros, as ClearLastSent leaves it, already differs from a packet in the length
  // byte, so the entry counts as changed.
  std::memset(never_sent.LastSent, 0, kCommandBytes);
  EXPECT_TRUE(EntryChanged(never_sent));
}

TEST(CommandEntryTest, SpecialCommandsAreToldByByteFive) {
  struct Case {
    uint32_t record;
    bool special;
  };
  // Records: 0 short special, 7 long special, 12 single, 31 pair, 51 extended.
  for (const Case c :
       {Case{0, true}, Case{7, true}, Case{12, false}, Case{31, false}, Case{51, false}}) {
    MdlCommandEntry entry{};
    std::memcpy(entry.Command, DefaultCommandTemplates.Record[c.record], kCommandBytes);
    EXPECT_EQ(IsSpecialCommand(entry), c.special) << "record " << c.record;
  }
  MdlCommandEntry sub_command_only{};
  // Byte 5 stays 0 here: 0x4F in byte 6 alone must not count.
  sub_command_only.Command[6] = 0x4F;
  EXPECT_FALSE(IsSpecialCommand(sub_command_only));
}

TEST_F(CommandTableTest, OnlyTheTenBytesOfTheAltRevisionSelectTheAltTemplates) {
  struct Case {
    const char* revision;
    bool alt;
  };
  for (const Case c :
       {Case{"Ver. TM10J", true}, Case{"Ver. TM10J03 build 7", true}, Case{"Ver. TM10I03", false},
        Case{"Ver. TM10j03", false}, Case{"Ver. TM10", false}, Case{"", false}}) {
    // Clears the tail of the previous case; otherwise the nine bytes of "Ver. TM10" would be
    // followed by the "j" left from the case before.
    std::memset(g_state.ModuleRevision, 0, kModuleRevisionBytes);
    std::memcpy(g_state.ModuleRevision, c.revision, std::strlen(c.revision));
    g_state.ModuleRevisionLength = static_cast<uint32_t>(std::strlen(c.revision));
    EXPECT_EQ(RevisionTakesAltTemplates(), c.alt) << '"' << c.revision << '"';
  }
}

}  // namespace
}  // namespace vyn::test

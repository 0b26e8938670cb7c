/*
 * Drives TranslateConfiguration with a set of inputs and compares the command table in g_state
 * with records built from the templates. The inputs start at values that reproduce the default
 * templates, so a test states only what it changes and which bytes must follow. Options and
 * revision go into g_state before the call, and the table must have been filled by then, because
 * the translation edits the entries it finds and does not create them. The later tests alter or
 * shorten the table to show which bytes and entries stay as they are.
 */
#include "config/translate_configuration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "command_entries.h"
#include "config/command_table.h"
#include "config/command_templates.h"
#include "default_configuration_record.h"
#include "interface/capability_tables.h"
#include "interface/driver_state.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

// Everything the translation reads, at the defaults under which it must
// reproduce the default templates.
struct Inputs {
  LscConfiguration configuration = DefaultConfigurationRecord();
  LscCustomize customize{};
  uint8_t swing_params[kSwingParamBytes] = {};
  int32_t read_twice_mode = 0;
  uint32_t dwDoCodabar = 1;
  uint32_t dwDoWpc = 0;
  uint32_t dwDoCode93 = 1;
  uint32_t dwDoCode128 = 1;
  uint32_t dwDoWpcAddonMode = 0;
  uint32_t dwDoCharComposeFix = 1;
  // Must not begin with "Ver. TM10J", which would select the alternative base for special command
  // 0x18.
  const char* revision = "Ver. TM10I01";
};

// Clears the configuration record only. The registry options keep their defaults, and with them
// the bits they set, such as those of the compose fix in special command 0x18.
Inputs ZeroConfiguration() {
  Inputs in;
  std::memset(&in.configuration, 0, sizeof(in.configuration));
  return in;
}

constexpr uint32_t Bit(uint32_t k) { return 1u << k; }

// One byte of one entry, named as the rules name it.
struct Change {
  EntryKey key;
  uint32_t byte;
  uint8_t value;
};

// The offsets follow from the packet's shape. A single parameter has its value in byte 6. A pair
// has first number, minimum, second number and maximum in bytes 5 to 8, so Min and Max skip byte
// 7, and the pair is looked up by its first number.
Change Value(uint8_t parameter, uint8_t value) { return {Parameter(parameter), 6, value}; }
Change Min(uint8_t pair, uint8_t value) { return {Parameter(pair), 6, value}; }
Change Max(uint8_t pair, uint8_t value) { return {Parameter(pair), 8, value}; }
// Byte 6 holds the extended number or the sub-command here, which moves the values on to byte 7
// and, for special commands, byte 8.
Change ExtendedValue(uint8_t number, uint8_t value) { return {Extended(number), 7, value}; }
Change First(uint8_t sub_command, uint8_t value) { return {Special(sub_command), 7, value}; }
Change Second(uint8_t sub_command, uint8_t value) { return {Special(sub_command), 8, value}; }
// Byte 7 of this packet is the swing switch, so the eight swing bytes take bytes 8 to 15 and
// complete its 16 bytes; i runs from 0 to 7.
Change SwingByte(uint32_t i, uint8_t value) { return {Special(0xF2), 8 + i, value}; }

class TranslateConfigurationTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Comes after the base setup, so nothing done there can undo the fill. Each test, and each
    // rule case, begins with a full table of default packets.
    FillCommandTable(DefaultCommandTemplates);
  }

  // Puts the registry options and the engine revision into the state block.
  static void SetState(const Inputs& in) {
    g_state.dwDoCodabar = in.dwDoCodabar;
    g_state.dwDoWpc = in.dwDoWpc;
    g_state.dwDoCode93 = in.dwDoCode93;
    g_state.dwDoCode128 = in.dwDoCode128;
    g_state.dwDoWpcAddonMode = in.dwDoWpcAddonMode;
    g_state.dwDoCharComposeFix = in.dwDoCharComposeFix;
    // The bytes are copied without the closing zero and their length is kept beside them; the text
    // must fit in kModuleRevisionBytes.
    const uint32_t length = static_cast<uint32_t>(std::strlen(in.revision));
    std::memset(g_state.ModuleRevision, 0, kModuleRevisionBytes);
    std::memcpy(g_state.ModuleRevision, in.revision, length);
    g_state.ModuleRevisionLength = length;
  }

  static void Translate(const Inputs& in) {
    SetState(in);
    EXPECT_TRUE(TranslateConfiguration(in.configuration, in.customize, in.swing_params,
                                       in.read_twice_mode));
  }

  // The templates with the changes made, looked up by their keys.
  static CommandTemplateTable Expected(const std::vector<Change>& changes,
                                       const CommandTemplateTable& base = DefaultCommandTemplates) {
    CommandTemplateTable table = base;
    for (const Change& change : changes) {
      // Looking up by key keeps the cases independent of record positions. A changed value cannot
      // spoil a later lookup: a parameter is matched by byte 5, while its value is in byte 6.
      const int record = FindRecord(table, change.key);
      if (record < 0) {
        ADD_FAILURE() << "no entry for number 0x" << std::hex << int{change.key.number};
        continue;
      }
      table.Record[record][change.byte] = change.value;
    }
    return table;
  }

  // Compares Command of every entry with the expected records (entries past
  // the template records must stay zero) and names each entry that differs.
  static void ExpectCommands(const CommandTemplateTable& expected) {
    const uint8_t zero[kCommandBytes] = {};
    for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
      const uint8_t* want = i < kTemplateRecords ? expected.Record[i] : zero;
      const uint8_t* got = g_state.CommandTable.Entry[i].Command;
      EXPECT_EQ(Hex(got, kCommandBytes), Hex(want, kCommandBytes)) << "entry " << i;
    }
  }

  uint8_t* Command(EntryKey key) {
    const int i = FindEntry(g_state.CommandTable, key);
    EXPECT_GE(i, 0) << "no entry for number 0x" << std::hex << int{key.number};
    // A missing entry gives the scratch buffer instead of a null pointer, so the caller can still
    // read and write a full packet; the failure is already recorded.
    return i < 0 ? scratch_ : g_state.CommandTable.Entry[i].Command;
  }

 private:
  uint8_t scratch_[kCommandBytes] = {};
};

TEST_F(TranslateConfigurationTest, DefaultConfigurationReproducesTheTemplatesByteForByte) {
  // Marks LastSent, which the translation must leave alone; its first four bytes are compared
  // below.
  for (MdlCommandEntry& entry : g_state.CommandTable.Entry) std::memset(entry.LastSent, 0xEE, 32);
  Translate(Inputs{});
  ExpectCommands(DefaultCommandTemplates);
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    const uint8_t* last_sent = g_state.CommandTable.Entry[i].LastSent;
    EXPECT_EQ(Hex(last_sent, 4), "EE EE EE EE ") << "LastSent of entry " << i << " is not touched";
  }
}

TEST_F(TranslateConfigurationTest, ReportedDefaultConfigurationIsThePublishedOne) {
  const LscConfiguration expected = DefaultConfigurationRecord();
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&DefaultConfiguration), LscConfigurationSize),
            Hex(reinterpret_cast<const uint8_t*>(&expected), LscConfigurationSize));

  Inputs in;
  in.configuration = DefaultConfiguration;
  Translate(in);
  ExpectCommands(DefaultCommandTemplates);
}

// All-zero configuration with the default options: every enable parameter 0,
// every length pair 0/0, and the values that an empty record implies.
std::vector<Change> ZeroConfigurationChanges() {
  // Some values equal the template and are listed to state the rule's result. The nonzero ones
  // have their reasons: decode level 0 gives 3 in parameter 0x4D, and the compose fix, on by
  // default, gives 0x40 + 0x06 = 0x46 in special command 0x18. In 0x71 the Codabar and Code 93
  // options keep bits 0 and 1, but bit 2 also needs slot 9's CheckVerify, now 0, so 0x07 becomes
  // 0x03.
  return {
      Value(0x00, 0),         Value(0x01, 0),         Value(0x02, 0),         Value(0x03, 0),
      Value(0x04, 0),         Value(0x05, 0),         Value(0x06, 0),         Value(0x07, 0),
      Value(0x08, 0),         Value(0x09, 0),         Value(0x0B, 0),         Value(0x0E, 0),
      ExtendedValue(0x52, 0), ExtendedValue(0x53, 0), ExtendedValue(0x54, 0), Value(0x10, 2),
      Value(0x11, 0),         Value(0x30, 0),         Value(0x31, 0),         Value(0x32, 0),
      Value(0x43, 0),         Value(0x4D, 3),         Value(0x4E, 2),         Value(0x89, 2),
      Min(0x12, 0),           Max(0x12, 0),           Min(0x14, 0),           Max(0x14, 0),
      Min(0x16, 0),           Max(0x16, 0),           Min(0x18, 0),           Max(0x18, 0),
      Min(0x1A, 0),           Max(0x1A, 0),           Min(0x1E, 0),           Max(0x1E, 0),
      Second(0x18, 0x46),     Second(0x0D, 0x21),     Second(0x71, 0x03),     Second(0x68, 0x00),
      First(0x03, 0x22),      Second(0x04, 0x40),     Second(0x1A, 0x01),     First(0x19, 0x40),
      Second(0x19, 0x00),     First(0xF2, 0x00),
  };
}

TEST_F(TranslateConfigurationTest, AllZeroConfigurationSwitchesEverySymbologyOff) {
  // 0xFFFE0000 sets bits 17 to 31, above the slot bits 0 to 16; the result must be the same as
  // with no flags at all.
  for (const uint32_t unread_flags : {0u, 0xFFFE0000u}) {
    SCOPED_TRACE(::testing::Message() << "EnableFlags 0x" << std::hex << unread_flags);
    // Refills the table, since the first round has already written its zeros and would hide a
    // write missing from the second.
    FillCommandTable(DefaultCommandTemplates);
    Inputs in = ZeroConfiguration();
    in.configuration.EnableFlags = unread_flags;
    Translate(in);
    ExpectCommands(Expected(ZeroConfigurationChanges()));
  }
}

// One input change and its full effect. An empty list is a claim too: the table must stay equal to
// the default templates. The setup is a plain function pointer, so its lambdas cannot capture.
struct RuleCase {
  const char* name;
  void (*setup)(Inputs& in);
  std::vector<Change> changes;  // from the default templates
};

// Slot 6 4..20 and slot 11 2..10: the merged window takes its minimum from
// one slot and its maximum from the other.
void SetWindows6And11(Inputs& in) {
  // The two windows overlap without either enclosing the other, so the widest window, 2..20, is
  // neither slot's own.
  in.configuration.Slot[6].MinLength = 4;
  in.configuration.Slot[6].MaxLength = 20;
  in.configuration.Slot[11].MinLength = 2;
  in.configuration.Slot[11].MaxLength = 10;
}

// A list has to name just the bytes that move away from the template. DecodeLevel 1, for example,
// has an empty list because the templates already hold 0, 0 and 2 in parameters 0x43, 0x4D and
// 0x4E, while level 3 must name 0x4D and 0x4E.
std::vector<RuleCase> RuleCases() {
  return {
      // DecodeLevel onto parameters 0x43, 0x4D and 0x4E, compared as signed.
      {"DecodeLevel0", [](Inputs& in) { in.configuration.DecodeLevel = 0; }, {Value(0x4D, 3)}},
      {"DecodeLevelNegative",
       [](Inputs& in) { in.configuration.DecodeLevel = -1; },
       {Value(0x4D, 3)}},
      {"DecodeLevel1", [](Inputs& in) { in.configuration.DecodeLevel = 1; }, {}},
      {"DecodeLevel2", [](Inputs& in) { in.configuration.DecodeLevel = 2; }, {Value(0x4D, 1)}},
      {"DecodeLevel3",
       [](Inputs& in) { in.configuration.DecodeLevel = 3; },
       {Value(0x4D, 2), Value(0x4E, 4)}},
      {"DecodeLevel4",
       [](Inputs& in) { in.configuration.DecodeLevel = 4; },
       {Value(0x4D, 3), Value(0x4E, 4)}},
      {"DecodeLevel5",
       [](Inputs& in) { in.configuration.DecodeLevel = 5; },
       {Value(0x43, 1), Value(0x4D, 3), Value(0x4E, 4)}},
      {"DecodeLevel9",
       [](Inputs& in) { in.configuration.DecodeLevel = 9; },
       {Value(0x43, 1), Value(0x4D, 3), Value(0x4E, 4)}},

      // Slots 6 and 11 share the pair 0x14/0x15.
      {"Slots6And11BothOnTakeTheWidestWindow",
       [](Inputs& in) { SetWindows6And11(in); },
       {Min(0x14, 2), Max(0x14, 20)}},
      {"Slot6AloneTakesItsWindow",
       [](Inputs& in) {
         // Parameter 0x05 is not in the list: one enabled slot of the two is enough to keep it on.
         in.configuration.EnableFlags &= ~Bit(11);
         SetWindows6And11(in);
       },
       {Min(0x14, 4), Max(0x14, 20)}},
      {"Slot11AloneTakesItsWindow",
       [](Inputs& in) {
         in.configuration.EnableFlags &= ~Bit(6);
         SetWindows6And11(in);
       },
       {Min(0x14, 2), Max(0x14, 10)}},
      {"Slots6And11BothOffTakeSlot11sWindow",
       [](Inputs& in) {
         // With both off, parameter 0x05 goes to 0, yet the pair is still written, and slot 11
         // supplies its window.
         in.configuration.EnableFlags &= ~(Bit(6) | Bit(11));
         SetWindows6And11(in);
       },
       {Value(0x05, 0), Min(0x14, 2), Max(0x14, 10)}},
      {"EachOtherLengthPairTakesItsOwnSlot",
       [](Inputs& in) {
         // Each row is slot, minimum, maximum. The lengths all differ, so a pair that took the
         // window of another slot would not match: slot 7, for one, gives 14 and 15 to pair 0x16.
         const uint8_t windows[][3] = {
             {0, 10, 11}, {1, 12, 13}, {7, 14, 15}, {8, 16, 17}, {10, 18, 19}};
         for (const auto& w : windows) {
           in.configuration.Slot[w[0]].MinLength = w[1];
           in.configuration.Slot[w[0]].MaxLength = w[2];
         }
       },
       {Min(0x12, 10), Max(0x12, 11), Min(0x18, 12), Max(0x18, 13), Min(0x16, 14), Max(0x16, 15),
        Min(0x1A, 16), Max(0x1A, 17), Min(0x1E, 18), Max(0x1E, 19)}},

      // Parameter 0x89: ReadMode 4 or read-twice mode 1 give 0, otherwise 2.
      {"ReadMode4", [](Inputs& in) { in.configuration.ReadMode = 4; }, {Value(0x89, 0)}},
      {"ReadTwiceMode1", [](Inputs& in) { in.read_twice_mode = 1; }, {Value(0x89, 0)}},
      {"ReadTwiceMode2", [](Inputs& in) { in.read_twice_mode = 2; }, {}},
      {"ReadMode4WithReadTwiceMode2",
       [](Inputs& in) {
         in.configuration.ReadMode = 4;
         in.read_twice_mode = 2;
       },
       {Value(0x89, 0)}},

      // EngineOptions (default 0x0D: bits 0, 2 and 3).
      {"EngineOptionBit0Clear",
       [](Inputs& in) { in.configuration.EngineOptions = 0x0C; },
       {Second(0x18, 0x46)}},
      {"EngineOptionBit3Clear",
       [](Inputs& in) { in.configuration.EngineOptions = 0x05; },
       {Second(0x68, 0x00)}},
      {"EngineOptionBit5Set",
       [](Inputs& in) { in.configuration.EngineOptions = 0x2D; },
       {Second(0x1A, 0x03)}},
      {"EngineOptionBits4To7AreNotRead",
       [](Inputs& in) { in.configuration.EngineOptions = 0xDD; },
       {}},
      {"EngineOptionBits1To2Value0WithoutComposeFix",
       [](Inputs& in) {
         // With the compose fix off, EngineOptions bits 1 and 2 choose bits 1 and 2 of byte 8 in
         // special command 0x18, and bit 0 goes to bit 0. Here 0x09 has bits 1 and 2 clear, so
         // 0x40 + 0x01 gives 0x41.
         in.dwDoCharComposeFix = 0;
         in.configuration.EngineOptions = 0x09;
       },
       {Second(0x18, 0x41)}},
      {"EngineOptionBits1To2Value2WithoutComposeFix",
       [](Inputs& in) {
         // 0x0B holds 2 in bits 1 and 2, which sets bit 1: 0x40 + 0x02 + 0x01 = 0x43.
         in.dwDoCharComposeFix = 0;
         in.configuration.EngineOptions = 0x0B;
       },
       {Second(0x18, 0x43)}},
      {"EngineOptionBits1To2Value4WithoutComposeFix",
       [](Inputs& in) {
         // The value 4 sets bits 1 and 2 together, not bit 2 alone: 0x40 + 0x06 + 0x01 = 0x47,
         // which is the template's own value, hence the empty list.
         in.dwDoCharComposeFix = 0;
         in.configuration.EngineOptions = 0x0D;
       },
       {}},
      {"EngineOptionBits1To2Value6WithoutComposeFix",
       [](Inputs& in) {
         // The value 6 sets neither bit, just as 0 does, although both bits are set in
         // EngineOptions.
         in.dwDoCharComposeFix = 0;
         in.configuration.EngineOptions = 0x0F;
       },
       {Second(0x18, 0x41)}},
      {"ComposeFixOverridesEngineOptionBits1To2",
       [](Inputs& in) { in.configuration.EngineOptions = 0x09; },
       {}},
      {"ComposeFixIsReadFromItsBit0",
       [](Inputs& in) {
         // 2 is nonzero but has bit 0 clear, so the fix counts as off, and 0x09 gives 0x41 rather
         // than the 0x47 of the case before.
         in.dwDoCharComposeFix = 2;
         in.configuration.EngineOptions = 0x09;
       },
       {Second(0x18, 0x41)}},

      // Registry decode options.
      {"CodabarOff", [](Inputs& in) { in.dwDoCodabar = 0; }, {Second(0x71, 0x06)}},
      {"CodabarBit1",
       [](Inputs& in) { in.dwDoCodabar = 2; },
       {First(0x03, 0x02), Second(0x71, 0x06)}},
      {"CodabarBits0And1", [](Inputs& in) { in.dwDoCodabar = 3; }, {First(0x03, 0x02)}},
      {"WpcBit2", [](Inputs& in) { in.dwDoWpc = 4; }, {First(0x03, 0x32)}},
      {"WpcBit1", [](Inputs& in) { in.dwDoWpc = 2; }, {Second(0x1A, 0x21)}},
      {"WpcBit0IsNotRead", [](Inputs& in) { in.dwDoWpc = 1; }, {}},
      {"Code93Off", [](Inputs& in) { in.dwDoCode93 = 0; }, {Second(0x71, 0x05)}},
      {"Code93Bit1Only", [](Inputs& in) { in.dwDoCode93 = 2; }, {Second(0x71, 0x05)}},
      {"Code128Off", [](Inputs& in) { in.dwDoCode128 = 0; }, {Second(0x71, 0x03)}},
      {"Code128Bit1Only",
       [](Inputs& in) { in.dwDoCode128 = 2; },
       {Second(0x1A, 0x11), Second(0x71, 0x03)}},
      {"Code128Bits0And1", [](Inputs& in) { in.dwDoCode128 = 3; }, {Second(0x1A, 0x11)}},
      {"Code128NeedsSlot9CheckVerify",
       [](Inputs& in) { in.configuration.Slot[9].CheckVerify = 0; },
       {Second(0x0D, 0x21), Second(0x71, 0x03)}},
      {"AddonModeWithoutAddonSlots",
       [](Inputs& in) {
         // Slots 2 and 4 are off while 3 and 5 stay on, so the mode takes effect and gives 0. With
         // all four on, the same mode leaves the 2, as does switching the two slots off without
         // it.
         in.dwDoWpcAddonMode = 1;
         in.configuration.EnableFlags &= ~(Bit(2) | Bit(4));
       },
       {Value(0x10, 0)}},
      {"AddonModeIgnoredWithAddonSlots", [](Inputs& in) { in.dwDoWpcAddonMode = 1; }, {}},
      {"NoAddonSlotsWithoutAddonMode",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(2) | Bit(4)); },
       {}},
      {"AddonSlotsOnly",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(3) | Bit(5)); },
       {Value(0x10, 1)}},

      // Enable bits onto their parameters.
      {"Slot0Off", [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(0); }, {Value(0x00, 0)}},
      {"Slot1Off", [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(1); }, {Value(0x07, 0)}},
      {"Slots2And3Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(2) | Bit(3)); },
       {Value(0x01, 0), Value(0x03, 0), Value(0x04, 0)}},
      {"Slot2AloneKeepsParameters01To04",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(3) | Bit(4) | Bit(5)); },
       {Value(0x02, 0), Value(0x10, 1)}},
      {"Slots4And5Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(4) | Bit(5)); },
       {Value(0x02, 0)}},
      {"Slot7Off", [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(7); }, {Value(0x06, 0)}},
      {"Slot8Off", [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(8); }, {Value(0x09, 0)}},
      {"Slot9Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(9); },
       {Value(0x0E, 0), Value(0x08, 0)}},
      {"Slot10Off", [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(10); }, {Value(0x0B, 0)}},
      {"Slot12AloneOffKeepsExtended52",
       [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(12); },
       {}},
      {"Slots12And15Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(12) | Bit(15)); },
       {ExtendedValue(0x52, 0)}},
      {"Slot13Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(13); },
       {ExtendedValue(0x53, 0)}},
      {"Slot16AloneOffKeepsExtended54",
       [](Inputs& in) { in.configuration.EnableFlags &= ~Bit(16); },
       {}},
      {"Slots14And16Off",
       [](Inputs& in) { in.configuration.EnableFlags &= ~(Bit(14) | Bit(16)); },
       {ExtendedValue(0x54, 0)}},
      {"EnableFlagsBits17To31AreNotRead",
       [](Inputs& in) { in.configuration.EnableFlags |= 0xFFFE0000u; },
       {}},

      // Slot fields other than the lengths.
      {"Slot0Option2", [](Inputs& in) { in.configuration.Slot[0].Option = 2; }, {Value(0x11, 1)}},
      {"Slot0Option3", [](Inputs& in) { in.configuration.Slot[0].Option = 3; }, {Value(0x11, 1)}},
      {"Slot0Option1", [](Inputs& in) { in.configuration.Slot[0].Option = 1; }, {}},
      {"Slot0Option0x82", [](Inputs& in) { in.configuration.Slot[0].Option = 0x82; }, {}},
      {"Slot0CheckVerifyCopied",
       [](Inputs& in) { in.configuration.Slot[0].CheckVerify = 0xA7; },
       {Value(0x30, 0xA7)}},
      {"Slot7CheckVerifyCopied",
       [](Inputs& in) { in.configuration.Slot[7].CheckVerify = 0; },
       {Value(0x31, 0)}},
      {"Slot10TwoCheckCharacters",
       [](Inputs& in) { in.configuration.Slot[10].CheckVerify = 3; },
       {Value(0x32, 1)}},
      {"Slot10CheckVerify2", [](Inputs& in) { in.configuration.Slot[10].CheckVerify = 2; }, {}},
      {"Slot9OptionBit1KeepsParameter08Off",
       [](Inputs& in) { in.configuration.Slot[9].Option = 0x02; },
       {Value(0x08, 0)}},
      {"Slot9Option0x0A",
       [](Inputs& in) { in.configuration.Slot[9].Option = 0x0A; },
       {Value(0x08, 0)}},
      {"Slot9Option0x06",
       [](Inputs& in) { in.configuration.Slot[9].Option = 0x06; },
       {Value(0x08, 0)}},
      {"Slot9OptionWithoutBit1", [](Inputs& in) { in.configuration.Slot[9].Option = 0xFD; }, {}},

      // The customize record.
      {"CustomSelect1", [](Inputs& in) { in.customize.CustomSelect = 1; }, {Second(0x04, 0x45)}},
      {"CustomSelect2", [](Inputs& in) { in.customize.CustomSelect = 2; }, {Second(0x04, 0x43)}},
      {"CustomSelect3", [](Inputs& in) { in.customize.CustomSelect = 3; }, {Second(0x04, 0x41)}},
      {"CustomSelect4", [](Inputs& in) { in.customize.CustomSelect = 4; }, {Second(0x04, 0x47)}},
      {"CustomSelect5", [](Inputs& in) { in.customize.CustomSelect = 5; }, {}},
      {"CustomSelect0x101", [](Inputs& in) { in.customize.CustomSelect = 0x101; }, {}},
      {"CustomBitsSetTheirBits",
       [](Inputs& in) {
         // Each nonzero element sets the bit of its index in byte 8: elements 0, 3 and 7 give 0x01
         // + 0x08 + 0x80 = 0x89. The whole value is tested, not its low byte, so 0x0100 counts as
         // set.
         in.customize.CustomBits[0] = 1;
         in.customize.CustomBits[3] = 0x0100;  // nonzero with a zero low byte
         in.customize.CustomBits[7] = 0xFFFF;
       },
       {Second(0x19, 0x89)}},
      {"CustomFlag", [](Inputs& in) { in.customize.CustomFlag = 0x0100; }, {First(0x19, 0x48)}},
      {"CustomizeBytesNotReadAreNotRead",
       [](Inputs& in) {
         std::memset(in.customize.Unused0, 0xFF, sizeof(in.customize.Unused0));
         std::memset(in.customize.Unused1052, 0xFF, sizeof(in.customize.Unused1052));
         std::memset(in.customize.Unused1070, 0xFF, sizeof(in.customize.Unused1070));
       },
       {}},

      // Swing: the switch and the 8 bytes in their stored order.
      {"SwingEnable1", [](Inputs& in) { in.configuration.SwingEnable = 1; }, {First(0xF2, 1)}},
      {"SwingEnableHighBit",
       [](Inputs& in) { in.configuration.SwingEnable = 0x80000000u; },
       {First(0xF2, 1)}},
      {"SwingParamsCarriedWhileSwingIsOff",
       [](Inputs& in) {
         // Gives 0x11, 0x22 and so on up to 0x88, eight different values that would show a wrong
         // order and still fit in a byte. The switch in byte 7 stays 0, yet the bytes behind it
         // are written.
         for (uint32_t i = 0; i < kSwingParamBytes; ++i) {
           in.swing_params[i] = static_cast<uint8_t>(0x11 * (i + 1));
         }
       },
       {SwingByte(0, 0x11), SwingByte(1, 0x22), SwingByte(2, 0x33), SwingByte(3, 0x44),
        SwingByte(4, 0x55), SwingByte(5, 0x66), SwingByte(6, 0x77), SwingByte(7, 0x88)}},

      // The engine revision sets the base of special command 0x18.
      {"RevisionTM10J", [](Inputs& in) { in.revision = "Ver. TM10J03"; }, {Second(0x18, 0x67)}},
      {"RevisionTM10JWithoutComposeBits",
       [](Inputs& in) {
         // Exactly the ten bytes that select the alternative base. With the compose fix off and
         // EngineOptions bits 0 to 2 clear nothing is added, so byte 8 shows the bare 0x60, where
         // the default options give 0x60 + 0x07 = 0x67.
         in.revision = "Ver. TM10J";
         in.dwDoCharComposeFix = 0;
         in.configuration.EngineOptions = 0x08;
       },
       {Second(0x18, 0x60)}},
      {"RevisionTM10jLowerCase", [](Inputs& in) { in.revision = "Ver. TM10j03"; }, {}},
      {"RevisionShorterThanTenBytes", [](Inputs& in) { in.revision = "Ver. TM10"; }, {}},
  };
}

// GoogleTest finds this through the argument's namespace and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RuleCase& rule_case, std::ostream* os) { *os << rule_case.name; }

class TranslationRuleTest : public TranslateConfigurationTest,
                            public ::testing::WithParamInterface<RuleCase> {};

// The results become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
std::string RuleCaseName(const ::testing::TestParamInfo<RuleCase>& case_info) {
  return case_info.param.name;
}

TEST_P(TranslationRuleTest, WritesExactlyTheBytesOfItsRule) {
  // Fresh inputs make the setup's change the only departure from the defaults. The comparison
  // covers the whole table, so a byte written outside the rule fails too.
  Inputs in;
  GetParam().setup(in);
  Translate(in);
  ExpectCommands(Expected(GetParam().changes));
}

INSTANTIATE_TEST_SUITE_P(Rules, TranslationRuleTest, ::testing::ValuesIn(RuleCases()),
                         RuleCaseName);

TEST_F(TranslateConfigurationTest, PairWhoseByte7IsNotTheSecondNumberIsLeftAlone) {
  const uint8_t pairs[] = {0x12, 0x14, 0x16, 0x18, 0x1A, 0x1E};
  for (const uint8_t pair : pairs) {
    SCOPED_TRACE("pair " + Hex(&pair, 1));
    FillCommandTable(DefaultCommandTemplates);
    uint8_t* command = Command(Parameter(pair));
    // A well-formed pair has pair + 1 in byte 7, as 0x13 for 0x12. Here it becomes pair + 2, 0x14
    // in that example, and the translation must skip the entry whole. The first number is
    // unchanged, so the lookup would still find it.
    command[7] = static_cast<uint8_t>(pair + 2);
    uint8_t before[kCommandBytes];
    std::memcpy(before, command, kCommandBytes);

    Translate(ZeroConfiguration());  // would write 0/0 into a well-formed pair
    EXPECT_EQ(Hex(command, kCommandBytes), Hex(before, kCommandBytes));
  }
}

// The entries without a rule, and the bytes a rule does not name, keep what
// they hold: they are not put back to their template values.
TEST_F(TranslateConfigurationTest, OnlyTheNamedBytesAreWritten) {
  const EntryKey kept[] = {Special(0x09),   Special(0x0A),   Special(0x0B),   Parameter(0x22),
                           Parameter(0x23), Parameter(0x28), Parameter(0x29), Parameter(0x2B),
                           Parameter(0x2C), Parameter(0x2E), Parameter(0x33), Parameter(0x37),
                           Parameter(0x38), Parameter(0x50), Parameter(0x80), Parameter(0x88),
                           Parameter(0x8A), Parameter(0xEE)};
  for (const EntryKey key : kept) {
    uint8_t* command = Command(key);
    // The values start behind the number: byte 7 for a special command, whose byte 6 is the
    // sub-command, and byte 6 for a parameter. Stopping at command[0], the length, leaves the
    // bytes behind the packet as they were. The bytes the lookup needs are not overwritten, so
    // Command finds the entry again after the translation.
    const uint32_t first = key.kind == EntryKind::kSpecial ? 7 : 6;
    for (uint32_t b = first; b < command[0]; ++b) command[b] = 0xA5;
  }
  // In these packets the rules write one value byte and the mark goes into the other: the written
  // ones are byte 7 of 0x03 and byte 8 of 0x0D and 0x71.
  Command(Special(0x03))[8] = 0xA5;
  Command(Special(0x0D))[7] = 0xA5;
  Command(Special(0x71))[7] = 0xA5;
  Command(Special(0x71))[8] = 0xA8;  // bits 3..7 are kept, bits 0..2 rewritten

  Translate(ZeroConfiguration());

  for (const EntryKey key : kept) {
    const uint8_t* command = Command(key);
    SCOPED_TRACE("number " + Hex(&key.number, 1));
    const uint32_t first = key.kind == EntryKind::kSpecial ? 7 : 6;
    for (uint32_t b = first; b < command[0]; ++b) EXPECT_EQ(command[b], 0xA5) << "byte " << b;
  }
  EXPECT_EQ(Command(Special(0x03))[8], 0xA5);
  EXPECT_EQ(Command(Special(0x0D))[7], 0xA5);
  EXPECT_EQ(Command(Special(0x71))[7], 0xA5);
  // Codabar and Code 93 are on by default and set bits 0 and 1; bit 2 needs slot 9's CheckVerify,
  // which is 0 here. So 0xA8 + 0x03 = 0xAB.
  EXPECT_EQ(Command(Special(0x71))[8], 0xAB);
}

TEST_F(TranslateConfigurationTest, AltRevisionKeepsTheOverlaidValues) {
  Inputs in;
  in.revision = "Ver. TM10J03";
  SetState(in);
  // Puts 0x04 into parameter 0x50 and 0x67 into special command 0x18. The translation has no rule
  // for the first and computes the second as 0x60 + 0x06 + 0x01, which is 0x67 again; from the
  // default base 0x40 it would write 0x47.
  ApplyRevisionOverlay();

  Translate(in);
  ExpectCommands(InitialAltCommandTemplates);
  EXPECT_EQ(Command(Parameter(0x50))[6], 0x04);
  EXPECT_EQ(Command(Special(0x18))[8], 0x67);
}

TEST_F(TranslateConfigurationTest, StopsAtTheEndMark) {
  const int end = FindEntry(g_state.CommandTable, Parameter(0x50));
  ASSERT_GT(end, 0);
  // A zero length byte is the end mark. The rest of this packet and the full packets behind it
  // stay in place, so a translation that read on would change them and be noticed.
  g_state.CommandTable.Entry[end].Command[0] = 0;

  Translate(ZeroConfiguration());

  CommandTemplateTable expected = DefaultCommandTemplates;
  expected.Record[end][0] = 0;
  const CommandTemplateTable zero = Expected(ZeroConfigurationChanges());
  for (int i = 0; i < end; ++i) std::memcpy(expected.Record[i], zero.Record[i], kCommandBytes);
  ExpectCommands(expected);
}

TEST_F(TranslateConfigurationTest, EmptyTableIsLeftAsItIs) {
  std::memset(&g_state.CommandTable, 0, sizeof(g_state.CommandTable));
  // An all-zero configuration would turn byte 6 of this packet from 01 to 00 if the translation
  // went past entry 0.
  std::memcpy(g_state.CommandTable.Entry[1].Command, DefaultCommandTemplates.Record[30],
              kCommandBytes);  // parameter 0x00 behind the end mark
  Translate(ZeroConfiguration());
  EXPECT_EQ(Hex(g_state.CommandTable.Entry[0].Command, 8), "00 00 00 00 00 00 00 00 ");
  EXPECT_EQ(Hex(g_state.CommandTable.Entry[1].Command, 8), "07 C6 04 00 FF 00 01 00 ");
}

TEST_F(TranslateConfigurationTest, TableWithoutEndMarkStopsAtItsLastEntry) {
  const uint8_t parameter00[] = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x00, 0x01};
  // No entry has length 0, so only the entry count can end the walk. The same parameter is in each
  // entry and each one must be written, so the translation may not stop at the first match either.
  for (MdlCommandEntry& entry : g_state.CommandTable.Entry) {
    std::memset(entry.Command, 0, kCommandBytes);
    std::memcpy(entry.Command, parameter00, sizeof(parameter00));
  }
  Translate(ZeroConfiguration());
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    EXPECT_EQ(g_state.CommandTable.Entry[i].Command[6], 0) << "entry " << i;
  }
  // What follows the table in the state block is not taken for more entries.
  EXPECT_EQ(std::memcmp(&g_state.AltCommandTemplates, &InitialAltCommandTemplates,
                        sizeof(CommandTemplateTable)),
            0);
}

}  // namespace
}  // namespace vyn::test

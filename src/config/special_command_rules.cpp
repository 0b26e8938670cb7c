// Rules for the special commands, by sub-command.
#include <cstring>

#include "config/command_table.h"
#include "config/translation_rules.h"

namespace vyn {

namespace {

using In = const TranslationInputs&;

// EngineOptions bits.
constexpr uint8_t kEngineOptionBit0 = 0x01;
constexpr uint8_t kEngineOptionBits1To2 = 0x06;
constexpr uint8_t kEngineOptionBit3 = 0x08;
constexpr uint8_t kEngineOptionBit5 = 0x20;

// Base of special command 0x18's second value byte, by engine revision.
constexpr uint8_t kCharComposeBaseAlt = 0x60;
constexpr uint8_t kCharComposeBase = 0x40;
constexpr uint8_t kCharComposeFixExtra = 0x06;

// The extra bits of special command 0x18 that EngineOptions bits 1-2 select,
// indexed by their two-bit value.
constexpr uint8_t kCharComposeExtra[] = {0x00, 0x02, 0x06, 0x00};

// Bits of special command 0x71's second value byte that the translation
// leaves as they are.
constexpr uint8_t kSymbologyMaskKeptBits = 0xF8;

struct CustomSelectValue {
  uint32_t custom_select;
  uint8_t value;
};
constexpr CustomSelectValue kCustomSelectValues[] = {{1, 0x45}, {2, 0x43}, {3, 0x41}, {4, 0x47}};
constexpr uint8_t kCustomSelectOther = 0x40;

// Bit 1 is fixed, and the two options meet in separate bits. The codabar bit is inverted: a set
// option clears 0x20. With both options 0 the byte is 0x22; with dwDoWpc 0x04 and dwDoCodabar 0x02
// it is 0x12.
void Special03(In in, uint8_t* command) {
  const uint8_t wpc = (in.options.dwDoWpc & 0x04) != 0 ? 0x12 : 0x02;
  const uint8_t codabar = (in.options.dwDoCodabar & 0x02) != 0 ? 0x00 : 0x20;
  command[kFirstValueOffset] = static_cast<uint8_t>(wpc | codabar);
}

void Special04(In in, uint8_t* command) {
  command[kFirstValueOffset] = 0x52;
  // Stored before the search, so a CustomSelect that no row lists, such as 0 or 5, ends with 0x40.
  command[kSecondValueOffset] = kCustomSelectOther;
  for (const CustomSelectValue& entry : kCustomSelectValues) {
    if (entry.custom_select == in.customize.CustomSelect) command[kSecondValueOffset] = entry.value;
  }
}

// The first value byte is not written and keeps what the table holds.
void Special0D(In in, uint8_t* command) {
  command[kSecondValueOffset] = Slot(in, 9).CheckVerify != 0 ? 0x29 : 0x21;
}

// Bit 0 of dwDoCharComposeFix overrides EngineOptions bits 1-2, while EngineOptions bit 0 passes
// through in either case. For example, EngineOptions 0x05 with the fix off selects extra 0x06 and
// gives 0x40 | 0x01 | 0x06 = 0x47, or 0x67 on the alternative revision.
void Special18(In in, uint8_t* command) {
  const uint8_t options = in.configuration.EngineOptions;
  const uint8_t base = in.alt_revision ? kCharComposeBaseAlt : kCharComposeBase;
  // Masking before the shift keeps the index within 0 to 3, the four entries of kCharComposeExtra.
  const uint8_t extra = (in.options.dwDoCharComposeFix & 0x01) != 0
                            ? kCharComposeFixExtra
                            : kCharComposeExtra[(options & kEngineOptionBits1To2) >> 1];
  command[kFirstValueOffset] = 0x01;
  command[kSecondValueOffset] = static_cast<uint8_t>(base | (options & kEngineOptionBit0) | extra);
}

// Packs eight separate flags into one byte, CustomBits[0] in the lowest bit; any nonzero element
// counts as set. Elements 0 and 3 set give 0x09. CustomFlag decides just bit 3 of the first value
// byte.
void Special19(In in, uint8_t* command) {
  uint8_t bits = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (in.customize.CustomBits[i] != 0) bits = static_cast<uint8_t>(bits | (1u << i));
  }
  command[kFirstValueOffset] = in.customize.CustomFlag != 0 ? 0x48 : 0x40;
  command[kSecondValueOffset] = bits;
}

// Three sources share the second byte without overlapping: 0x02 from the engine option, 0x10 from
// code128 and 0x20 from wpc, over a fixed 0x01. All off gives 0x01, all on 0x33.
void Special1A(In in, uint8_t* command) {
  const uint8_t engine = (in.configuration.EngineOptions & kEngineOptionBit5) != 0 ? 0x03 : 0x01;
  const uint8_t wpc = (in.options.dwDoWpc & 0x02) != 0 ? 0x20 : 0x00;
  const uint8_t code128 = (in.options.dwDoCode128 & 0x02) != 0 ? 0x10 : 0x00;
  command[kFirstValueOffset] = 0x00;
  command[kSecondValueOffset] = static_cast<uint8_t>(engine | wpc | code128);
}

void Special68(In in, uint8_t* command) {
  command[kFirstValueOffset] = 0x00;
  command[kSecondValueOffset] =
      (in.configuration.EngineOptions & kEngineOptionBit3) != 0 ? 0x80 : 0x00;
}

// Rebuilds the low three bits and keeps the upper five from the entry, so translating again gives
// the same byte for the same inputs. An old byte 0xAF with codabar and code93 on and code128 off
// becomes 0xA8 | 0x01 | 0x02 = 0xAB.
void Special71(In in, uint8_t* command) {
  const uint32_t codabar = in.options.dwDoCodabar & 1u;
  const uint32_t code93 = in.options.dwDoCode93 & 1u;
  // The registry option alone is not enough: slot 9 must also have a nonzero CheckVerify.
  const uint32_t code128 =
      (Slot(in, 9).CheckVerify != 0 && (in.options.dwDoCode128 & 1u) != 0) ? 1u : 0u;
  const uint32_t kept = command[kSecondValueOffset] & kSymbologyMaskKeptBits;
  command[kSecondValueOffset] =
      static_cast<uint8_t>(kept | codabar | (code93 << 1) | (code128 << 2));
}

// Besides the switch byte this copies the whole swing block, so the entry needs kSwingParamBytes
// of room from kDataOffset on.
void SpecialF2(In in, uint8_t* command) {
  command[kFirstValueOffset] = Switch(in.configuration.SwingEnable != 0);
  std::memcpy(command + kDataOffset, in.swing_params, kSwingParamBytes);
}

struct SpecialRule {
  uint8_t sub_command;
  void (*apply)(In in, uint8_t* command);
};

constexpr SpecialRule kSpecialRules[] = {
    {0x03, Special03}, {0x04, Special04}, {0x0D, Special0D}, {0x18, Special18}, {0x19, Special19},
    {0x1A, Special1A}, {0x68, Special68}, {0x71, Special71}, {0xF2, SpecialF2},
};

}  // namespace

// Sub-commands are unique in the table, so the first match ends the search.
void ApplySpecialCommandRule(In in, uint8_t* command) {
  for (const SpecialRule& rule : kSpecialRules) {
    if (rule.sub_command == command[kSubCommandOffset]) {
      rule.apply(in, command);
      return;
    }
  }
}

}  // namespace vyn

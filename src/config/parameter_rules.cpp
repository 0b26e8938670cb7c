// Rules for single parameters, parameter pairs and extended parameters.
#include "config/command_table.h"
#include "config/translation_rules.h"

namespace vyn {

namespace {

using In = const TranslationInputs&;

// ReadMode 4, and read-twice mode 1, set parameter 0x89 to 0 instead of 2.
constexpr uint8_t kReadModeFor89Zero = 4;
constexpr int32_t kReadTwiceModeFor89Zero = 1;

// Slot 9 Option bit that keeps parameter 0x08 at 0.
constexpr uint8_t kSlot9Keep08Off = 0x02;
// Slot 10 CheckVerify value that asks for two check characters.
constexpr uint8_t kSlot10TwoCheckCharacters = 3;

// DecodeLevel from which parameter 0x43 is on; the levels that parameter 0x4D
// takes as level - 1 (any other gives 3); the highest level for which
// parameter 0x4E is 2 rather than 4. Levels are compared as signed numbers.
constexpr int32_t kLowestLevelFor43On = 5;
constexpr int32_t kLowestLevelFor4D = 1;
constexpr int32_t kHighestLevelFor4D = 4;
constexpr uint8_t k4DOtherLevels = 3;
constexpr int32_t kHighestLevelFor4ELow = 2;

uint8_t Parameter08Value(In in) {
  return Switch(Bit(in, 9) && (Slot(in, 9).Option & kSlot9Keep08Off) == 0);
}

// Slots 2 and 4 carry an add-on, slots 3 and 5 do not.
uint8_t Parameter10Value(In in) {
  if (Bit(in, 2) || Bit(in, 4)) return (Bit(in, 3) || Bit(in, 5)) ? 2 : 1;
  return in.options.dwDoWpcAddonMode != 0 ? 0 : 2;
}

uint8_t Parameter4DValue(In in) {
  const int32_t level = in.configuration.DecodeLevel;
  if (level < kLowestLevelFor4D || level > kHighestLevelFor4D) return k4DOtherLevels;
  return static_cast<uint8_t>(level - 1);
}

uint8_t Parameter4EValue(In in) {
  return in.configuration.DecodeLevel <= kHighestLevelFor4ELow ? 2 : 4;
}

uint8_t Parameter89Value(In in) {
  if (in.configuration.ReadMode == kReadModeFor89Zero) return 0;
  if (in.read_twice_mode == kReadTwiceModeFor89Zero) return 0;
  return 2;
}

struct ValueRule {
  uint8_t number;
  uint8_t (*value)(In in);
};

// Single parameters: the value goes into byte 6.
constexpr ValueRule kParameterRules[] = {
    {0x00, [](In in) { return Switch(Bit(in, 0)); }},
    {0x01, [](In in) { return Switch(Bit(in, 2) || Bit(in, 3)); }},
    {0x03, [](In in) { return Switch(Bit(in, 2) || Bit(in, 3)); }},
    {0x04, [](In in) { return Switch(Bit(in, 2) || Bit(in, 3)); }},
    {0x02, [](In in) { return Switch(Bit(in, 4) || Bit(in, 5)); }},
    {0x05, [](In in) { return Switch(Bit(in, 6) || Bit(in, 11)); }},
    {0x06, [](In in) { return Switch(Bit(in, 7)); }},
    {0x07, [](In in) { return Switch(Bit(in, 1)); }},
    {0x08, Parameter08Value},
    {0x09, [](In in) { return Switch(Bit(in, 8)); }},
    {0x0B, [](In in) { return Switch(Bit(in, 10)); }},
    {0x0E, [](In in) { return Switch(Bit(in, 9)); }},
    {0x10, Parameter10Value},
    {0x11, [](In in) { return Switch(Slot(in, 0).Option == 2 || Slot(in, 0).Option == 3); }},
    {0x30, [](In in) { return Slot(in, 0).CheckVerify; }},
    {0x31, [](In in) { return Slot(in, 7).CheckVerify; }},
    {0x32, [](In in) { return Switch(Slot(in, 10).CheckVerify == kSlot10TwoCheckCharacters); }},
    {0x43, [](In in) { return Switch(in.configuration.DecodeLevel >= kLowestLevelFor43On); }},
    {0x4D, Parameter4DValue},
    {0x4E, Parameter4EValue},
    {0x89, Parameter89Value},
};

struct LengthWindow {
  uint8_t min_length;
  uint8_t max_length;
};

LengthWindow WindowOf(const LscSymbologySlot& slot) { return {slot.MinLength, slot.MaxLength}; }

// Slots 6 and 11 share one pair: both on take the widest window, otherwise
// slot 6 when it alone is on, else slot 11.
LengthWindow MergedWindow6And11(In in) {
  const LscSymbologySlot& slot6 = Slot(in, 6);
  const LscSymbologySlot& slot11 = Slot(in, 11);
  if (Bit(in, 6) && Bit(in, 11)) {
    return {slot6.MinLength < slot11.MinLength ? slot6.MinLength : slot11.MinLength,
            slot6.MaxLength > slot11.MaxLength ? slot6.MaxLength : slot11.MaxLength};
  }
  if (Bit(in, 6)) return WindowOf(slot6);
  return WindowOf(slot11);
}

struct PairRule {
  uint8_t number;
  uint8_t second_number;
  LengthWindow (*window)(In in);
};

// Parameter pairs: MinLength into byte 6 and MaxLength into byte 8, only when
// byte 7 holds the expected second number.
constexpr PairRule kPairRules[] = {
    {0x12, 0x13, [](In in) { return WindowOf(Slot(in, 0)); }},
    {0x14, 0x15, MergedWindow6And11},
    {0x16, 0x17, [](In in) { return WindowOf(Slot(in, 7)); }},
    {0x18, 0x19, [](In in) { return WindowOf(Slot(in, 1)); }},
    {0x1A, 0x1B, [](In in) { return WindowOf(Slot(in, 8)); }},
    {0x1E, 0x1F, [](In in) { return WindowOf(Slot(in, 10)); }},
};

// Extended parameters: the value goes into byte 7.
constexpr ValueRule kExtendedRules[] = {
    {0x52, [](In in) { return Switch(Bit(in, 12) || Bit(in, 15)); }},
    {0x53, [](In in) { return Switch(Bit(in, 13)); }},
    {0x54, [](In in) { return Switch(Bit(in, 14) || Bit(in, 16)); }},
};

template <typename Rule, uint32_t N>
const Rule* FindRule(const Rule (&rules)[N], uint8_t number) {
  for (const Rule& rule : rules) {
    if (rule.number == number) return &rule;
  }
  return nullptr;
}

}  // namespace

void ApplyParameterRule(In in, uint8_t* command) {
  const uint8_t number = command[kParameterOffset];
  if (const ValueRule* rule = FindRule(kParameterRules, number)) {
    command[kValueOffset] = rule->value(in);
    return;
  }
  if (const PairRule* rule = FindRule(kPairRules, number)) {
    if (command[kPairNumberOffset] != rule->second_number) return;
    const LengthWindow window = rule->window(in);
    command[kValueOffset] = window.min_length;
    command[kPairValueOffset] = window.max_length;
  }
}

void ApplyExtendedRule(In in, uint8_t* command) {
  if (const ValueRule* rule = FindRule(kExtendedRules, command[kExtendedNumberOffset])) {
    command[kExtendedValueOffset] = rule->value(in);
  }
}

}  // namespace vyn

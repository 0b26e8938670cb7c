/*
 * Rewrites the command table in place, entry by entry, with byte 5 choosing which set of rules
 * handles an entry. The stored-records function gathers the driver's global state and passes it to
 * the general one, which bundles it with the decode options and the revision test for the rules to
 * share.
 */
#include "config/translate_configuration.h"

#include <cstring>

#include "config/command_table.h"
#include "config/translation_rules.h"

namespace vyn {

namespace {

DecodeOptions ReadDecodeOptions() {
  // Filled by position: the order must match the fields of DecodeOptions, which all have the same
  // type, so a swap would compile unnoticed.
  return {g_state.dwDoCodabar, g_state.dwDoWpc,          g_state.dwDoCode93,
          g_state.dwDoCode128, g_state.dwDoWpcAddonMode, g_state.dwDoCharComposeFix};
}

void TranslateCommand(const TranslationInputs& in, uint8_t* command) {
  // For example, 0xF0 in byte 5 with 0x52 in byte 6 goes to the extended rules, while 0x08 in byte
  // 5 is itself the parameter number.
  switch (command[kParameterOffset]) {
    case kSpecialCommandMark:
      ApplySpecialCommandRule(in, command);
      return;
    case kExtendedPrefix:
      ApplyExtendedRule(in, command);
      return;
    default:
      ApplyParameterRule(in, command);
      return;
  }
}

}  // namespace

bool TranslateConfiguration(const LscConfiguration& configuration, const LscCustomize& customize,
                            const uint8_t (&swing_params)[kSwingParamBytes],
                            int32_t read_twice_mode) {
  const TranslationInputs in{configuration,   customize,           swing_params,
                             read_twice_mode, ReadDecodeOptions(), RevisionTakesAltTemplates()};
  // A table with no end mark stops at its last entry.
  for (MdlCommandEntry& entry : g_state.CommandTable.Entry) {
    if (entry.Command[kLengthOffset] == 0) break;
    TranslateCommand(in, entry.Command);
  }
  return true;
}

// The swing values may be set from another thread meanwhile: taken as one group.
bool TranslateStoredRecords() {
  g_state.CommandTableTranslated = true;
  uint8_t swing_params[kSwingParamBytes];
  // Held only for the copy; the rules then read the local bytes without the lock.
  SwingLock.Enter();
  std::memcpy(swing_params, g_state.SwingParams, sizeof swing_params);
  SwingLock.Leave();
  return TranslateConfiguration(g_state.CurrentConfiguration, g_state.CurrentCustomize,
                                swing_params, g_state.ReadTwiceMode);
}

}  // namespace vyn

// The rules of the configuration translation, one table per entry kind. Each
// rule writes only the bytes its kind names.
#pragma once

#include <cstdint>

#include "VynHw.h"
#include "interface/driver_state.h"

namespace vyn {

// The registry decode options, read once per translation.
struct DecodeOptions {
  uint32_t dwDoCodabar;
  uint32_t dwDoWpc;
  uint32_t dwDoCode93;
  uint32_t dwDoCode128;
  uint32_t dwDoWpcAddonMode;
  uint32_t dwDoCharComposeFix;
};

// Everything a rule may read.
struct TranslationInputs {
  const LscConfiguration& configuration;
  const LscCustomize& customize;
  const uint8_t (&swing_params)[kSwingParamBytes];
  int32_t read_twice_mode;
  DecodeOptions options;
  bool alt_revision;  // ModuleRevision begins "Ver. TM10J"
};

// Bit k of EnableFlags: symbology slot k switched on.
inline bool Bit(const TranslationInputs& in, uint32_t k) {
  return ((in.configuration.EnableFlags >> k) & 1u) != 0;
}

inline const LscSymbologySlot& Slot(const TranslationInputs& in, uint32_t k) {
  return in.configuration.Slot[k];
}

// A switch value: 1 when the condition holds, else 0.
inline uint8_t Switch(bool condition) { return condition ? 1 : 0; }

// Each applies the rule for the entry's parameter number (byte 5) or, for
// extended parameters and special commands, byte 6; a number without a rule
// leaves the entry as it is.
void ApplyParameterRule(const TranslationInputs& in, uint8_t* command);
void ApplyExtendedRule(const TranslationInputs& in, uint8_t* command);
void ApplySpecialCommandRule(const TranslationInputs& in, uint8_t* command);

}  // namespace vyn

#include "decode/decode_result.h"

#include "VynHw.h"
#include "decode/check_characters.h"
#include "decode/data_edit.h"
#include "decode/symbology.h"
#include "interface/driver_state.h"

namespace vyn {
namespace {

// A code whose slot's CheckVerify is nonzero has its check characters
// verified on the received data; CheckVerify is passed on as the check type.
struct CheckRule {
  uint32_t symbology;
  int slot;
  bool (*check)(uint8_t check_verify, const uint8_t* data, uint32_t length);
};

constexpr CheckRule kCheckRules[] = {
    {kSymbologyCodabar, kSlotCodabar,
     [](uint8_t, const uint8_t* data, uint32_t length) { return CheckCodabar(data, length); }},
    {kSymbologySlot6, kSlot6,
     [](uint8_t, const uint8_t* data, uint32_t length) { return CheckMod10(data, length); }},
    {kSymbologySlot11, kSlot11, CheckByType},
};

// The UPC/EAN variants pass only when their slot is on; an add-on variant
// whose slot is off may pass with its add-on cut off instead.
struct GateRule {
  uint32_t first_symbology;
  uint32_t last_symbology;
  int slot;
  bool addon;
};

constexpr GateRule kGateRules[] = {
    {kSymbologyUpcEanFirst, kSymbologyUpcEanLast, kSlotUpcEan, false},
    {kSymbologyUpcEan7, kSymbologyUpcEan7, kSlotUpcEan7, false},
    {LscAddon5Flag | kSymbologyUpcEanFirst, LscAddon5Flag | kSymbologyUpcEanLast, kSlotUpcEanAddon,
     true},
    {LscAddon2Flag | kSymbologyUpcEanFirst, LscAddon2Flag | kSymbologyUpcEanLast, kSlotUpcEanAddon,
     true},
    {LscAddon5Flag | kSymbologyUpcEan7, LscAddon5Flag | kSymbologyUpcEan7, kSlotUpcEan7Addon, true},
    {LscAddon2Flag | kSymbologyUpcEan7, LscAddon2Flag | kSymbologyUpcEan7, kSlotUpcEan7Addon, true},
};

bool CheckCharactersPass(const LscConfiguration& configuration, uint32_t symbology,
                         const uint8_t* data, uint16_t length) {
  for (const CheckRule& rule : kCheckRules) {
    if (rule.symbology != symbology) continue;
    const uint8_t check_verify = configuration.Slot[rule.slot].CheckVerify;
    return check_verify == 0 || rule.check(check_verify, data, length);
  }
  return true;
}

bool PassesGate(const LscConfiguration& configuration, uint8_t* data, uint16_t* length,
                uint32_t* symbology) {
  for (const GateRule& rule : kGateRules) {
    if (*symbology < rule.first_symbology || *symbology > rule.last_symbology) continue;
    if (SlotEnabled(configuration, rule.slot)) return true;
    if (!rule.addon || g_state.dwDoWpcAddonMode == 0) return false;
    // Data no longer than its add-on is delivered as it came.
    CutAddon(data, length, symbology);
    return true;
  }
  return true;
}

}  // namespace

int32_t ProcessDecodeResult(uint8_t engine_code, uint8_t* data, uint16_t* length,
                            uint32_t* symbology) {
  const LscConfiguration& configuration = g_state.CurrentConfiguration;
  *symbology = ConvertSymbology(engine_code);
  if (!CheckCharactersPass(configuration, *symbology, data, *length) ||
      !PassesGate(configuration, data, length, symbology)) {
    *symbology = kSymbologyNone;
    *length = 0;
    return LscResultCommFailed;
  }
  return DataEdit(&configuration, symbology, data, length) ? LscResultSuccess : LscResultCommFailed;
}

}  // namespace vyn

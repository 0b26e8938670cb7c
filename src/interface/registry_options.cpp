/*
 * Overlays registry values on what g_state already holds: the port log value from one key, then
 * the decode options, one template byte and the raw command packets from a second. A value that
 * cannot be read leaves its field alone, so the defaults must be set before the call. The
 * alternative templates are edited in place, and hexadecimal text becomes length-prefixed packets
 * in the command slots.
 */
#include "interface/registry_options.h"

#include <cstdio>

#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "platform/os.h"

namespace vyn {

namespace {

using platform::RegistryResult;

struct DwordOption {
  const char* name;
  uint32_t DriverState::*field;
};

// Read in this order; each value found replaces its default.
constexpr DwordOption kDecodeOptions[] = {
    {"Codabar", &DriverState::dwDoCodabar},
    {"Wpc", &DriverState::dwDoWpc},
    {"Code93", &DriverState::dwDoCode93},
    {"Code128", &DriverState::dwDoCode128},
    {"WpcAddonMode", &DriverState::dwDoWpcAddonMode},
    {"CharComposeFix", &DriverState::dwDoCharComposeFix},
};

constexpr uint8_t kSupplementalParameter = 0x50;
constexpr uint32_t kTemplateParameterOffset = 5;
constexpr uint32_t kTemplateValueOffset = 6;

void ReadDword(os::Handle key, const char* name, uint32_t* field) {
  // The query writes to a local, so the default survives whatever a failed query leaves there.
  uint32_t value = 0;
  if (os::RegistryQueryDword(key, name, &value) == RegistryResult::kOk) *field = value;
}

// The first alternative template that sets the supplemental parameter gets
// the registry's value; without one, the end record's byte is reported.
void ApplySupplementalCheck(uint32_t value) {
  uint8_t* chosen = nullptr;
  for (auto& record : g_state.AltCommandTemplates.Record) {
    chosen = record;
    if (record[0] == 0) break;
    if (record[kTemplateParameterOffset] == kSupplementalParameter) {
      // Only the low 8 bits are kept: 0x102 is stored as 2.
      record[kTemplateValueOffset] = static_cast<uint8_t>(value);
      break;
    }
  }
  DebugMessagef("Excep@K,1,[VYN] SupplementalCheck=%d\r\n", chosen[kTemplateValueOffset]);
}

void ReadRegistryCommands(os::Handle key) {
  for (uint32_t n = 1; n <= kRegistryCommandSlots; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Command%u", n);
    char16_t text[kCommandStringBytes / sizeof(char16_t)] = {};
    // The first value that cannot be read ends the loop: with Command2 missing, Command3 is not
    // looked up.
    if (os::RegistryQueryString(key, name, text, sizeof text) != RegistryResult::kOk) return;
    ParseHexCommand(g_state.RegistryCommands[n - 1], text);
  }
}

uint8_t HexValue(char16_t c) {
  // For example U+0131 has the low byte 0x31 and counts as the digit 1.
  const auto low = static_cast<uint8_t>(c);  // judged by the low 8 bits
  if (low >= '0' && low <= '9') return static_cast<uint8_t>(low - '0');
  if (low >= 'A' && low <= 'F') return static_cast<uint8_t>(low - 'A' + 10);
  if (low >= 'a' && low <= 'f') return static_cast<uint8_t>(low - 'a' + 10);
  return 0;
}

}  // namespace

void ParseHexCommand(uint8_t* slot, const char16_t* text) {
  // This gives 31 characters, so at most 15 bytes; with the length byte a packet fills no more
  // than 16 of the slot's 32 bytes.
  constexpr uint32_t kMaxCharacters = kCommandStringBytes / sizeof(char16_t) - 1;
  uint32_t characters = 0;
  while (characters < kMaxCharacters && text[characters] != 0) ++characters;
  const uint32_t bytes = characters / 2;
  if (bytes == 0) {
    // Only the length byte is cleared; data bytes from an earlier fill stay behind it.
    slot[0] = 0;
    return;
  }
  // "1A2B3" has 5 characters, so 2 whole bytes: the slot starts 03 1A 2B and the last 3 is
  // dropped.
  slot[0] = static_cast<uint8_t>(bytes + 1);
  for (uint32_t i = 0; i < bytes; ++i) {
    slot[1 + i] = static_cast<uint8_t>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  }
}

void ReadRegistryOptions() {
  if (const os::Handle key = os::RegistryOpenKey(kLaserKey); key != os::kNullHandle) {
    ReadDword(key, "PortLog", &g_state.dwPortLog);
    os::RegistryCloseKey(key);
  }

  const os::Handle key = os::RegistryOpenKey(kDecodeOptionsKey);
  if (key == os::kNullHandle) return;
  for (const DwordOption& option : kDecodeOptions)
    ReadDword(key, option.name, &(g_state.*option.field));
  uint32_t supplemental = 0;
  if (os::RegistryQueryDword(key, "SupplementalCheck", &supplemental) == RegistryResult::kOk) {
    ApplySupplementalCheck(supplemental);
  }
  ReadRegistryCommands(key);
  os::RegistryCloseKey(key);
}

}  // namespace vyn

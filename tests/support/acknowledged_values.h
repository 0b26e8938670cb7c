// What the command table counts as acknowledged, checked against what the
// engine model holds: every entry whose Command equals LastSent must be held
// by the engine with exactly those values.
#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/command_table.h"
#include "interface/driver_state.h"
#include "sim/engine/scan_engine.h"

namespace vyn::test {

// One line for each acknowledged entry whose values the engine does not hold;
// empty when it holds them all.
inline std::vector<std::string> AcknowledgedButNotHeld(const engine::ScanEngine& engine) {
  std::vector<std::string> missing;
  for (uint32_t i = 0; i < kCommandTableEntries; ++i) {
    const MdlCommandEntry& entry = g_state.CommandTable.Entry[i];
    const uint8_t length = entry.Command[kLengthOffset];
    if (length == 0) break;
    if (EntryChanged(entry) || length <= kParameterOffset) continue;
    std::ostringstream line;
    line << std::hex << "entry " << std::dec << i << std::hex;
    if (IsSpecialCommand(entry)) {
      const uint8_t sub = entry.Command[kSubCommandOffset];
      const std::vector<uint8_t> sent(entry.Command + kFirstValueOffset, entry.Command + length);
      if (engine.SpecialArguments(sub) != sent) {
        line << ": special 0x" << int{sub} << " not held as sent";
        missing.push_back(line.str());
      }
      continue;
    }
    for (const engine::HeldParameters::Setting& setting : engine::HeldParameters::ParseNormal(
             entry.Command + kParameterOffset, length - kParameterOffset)) {
      const std::optional<uint8_t> held = setting.extended
                                              ? engine.ExtendedParameter(setting.number)
                                              : engine.Parameter(setting.number);
      if (held != setting.value) {
        line << ": parameter " << (setting.extended ? "F0 " : "") << "0x" << int{setting.number}
             << " = 0x" << int{setting.value} << " not held (engine: ";
        if (held) {
          line << "0x" << int{*held} << ")";
        } else {
          line << "nothing)";
        }
        missing.push_back(line.str());
      }
    }
  }
  return missing;
}

}  // namespace vyn::test

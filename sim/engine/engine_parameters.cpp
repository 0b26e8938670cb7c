/*
 * Keeps the last value the host gave each parameter. Packet data is cut into settings by
 * ParseNormal, then stored one at a time beside flags that mark which slots are set; lookups go by
 * those flags. Each store or clear raises one change count, even when the value is the same.
 */
#include "engine_parameters.h"

namespace vyn::engine {

std::vector<HeldParameters::Setting> HeldParameters::ParseNormal(const uint8_t* data,
                                                                 size_t count) {
  std::vector<Setting> settings;
  ParseNormal(data, count, &settings);
  return settings;
}

void HeldParameters::ParseNormal(const uint8_t* data, size_t count,
                                 std::vector<Setting>* settings) {
  settings->clear();
  size_t i = 0;
  while (i < count) {
    const bool extended = data[i] == kExtendedPrefix;
    const size_t number_at = extended ? i + 1 : i;
    // For F0 12 01 05 the first setting is extended 0x12 = 1; then number_at is 3, and 3 + 1 >= 4
    // drops the lone 05.
    if (number_at + 1 >= count) break;
    settings->push_back({extended, data[number_at], data[number_at + 1]});
    i = number_at + 2;
  }
}

void HeldParameters::Hold(const Setting& setting) {
  Table& table = setting.extended ? extended_ : normal_;
  if (!table.held[setting.number]) {
    table.held[setting.number] = true;
    ++table.count;
  }
  table.values[setting.number] = setting.value;
  ++changes_;
}

void HeldParameters::HoldSpecial(uint8_t sub_command, std::span<const uint8_t> arguments) {
  special_[sub_command].assign(arguments.begin(), arguments.end());
  special_held_[sub_command] = true;
  ++changes_;
}

void HeldParameters::Clear() {
  // Only the flags are reset: old values stay in the table, unreachable through Find.
  normal_.held = {};
  normal_.count = 0;
  extended_.held = {};
  extended_.count = 0;
  special_held_ = {};
  // Counts on instead of restarting, so a count remembered before the clear differs afterwards.
  ++changes_;
}

const std::vector<uint8_t>* HeldParameters::FindSpecial(uint8_t sub_command) const {
  return special_held_[sub_command] ? &special_[sub_command] : nullptr;
}

std::optional<std::vector<uint8_t>> HeldParameters::SpecialArguments(uint8_t sub_command) const {
  if (const std::vector<uint8_t>* arguments = FindSpecial(sub_command)) return *arguments;
  return std::nullopt;
}

}  // namespace vyn::engine

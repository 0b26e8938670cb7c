#include "engine_parameters.h"

namespace vyn::engine {

namespace {

template <typename Map>
auto Find(const Map& map, uint8_t key) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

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
    if (number_at + 1 >= count) break;
    settings->push_back({extended, data[number_at], data[number_at + 1]});
    i = number_at + 2;
  }
}

void HeldParameters::Hold(const Setting& setting) {
  (setting.extended ? extended_ : normal_)[setting.number] = setting.value;
}

void HeldParameters::HoldSpecial(uint8_t sub_command, std::vector<uint8_t> arguments) {
  special_[sub_command] = std::move(arguments);
}

void HeldParameters::Clear() {
  normal_.clear();
  extended_.clear();
  special_.clear();
}

std::optional<uint8_t> HeldParameters::Parameter(uint8_t number) const {
  return Find(normal_, number);
}

std::optional<uint8_t> HeldParameters::ExtendedParameter(uint8_t number) const {
  return Find(extended_, number);
}

std::optional<std::vector<uint8_t>> HeldParameters::SpecialArguments(uint8_t sub_command) const {
  return Find(special_, sub_command);
}

}  // namespace vyn::engine

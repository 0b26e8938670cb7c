// The parameter values the engine holds, as the host set them: normal
// parameters by number (0xF0 in the number position is a prefix naming an
// extended number), and the last arguments of each special sub-command.
// Power-on forgets them all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vyn::engine {

inline constexpr uint8_t kExtendedPrefix = 0xF0;

class HeldParameters {
 public:
  // A (number, value) pair as a normal-form parameter send carries it.
  struct Setting {
    bool extended;
    uint8_t number;
    uint8_t value;
  };

  // Splits the data of a normal-form send (the bytes after byte 4) into
  // settings; a trailing number without its value is ignored.
  static std::vector<Setting> ParseNormal(const uint8_t* data, size_t count);
  // The same into `settings`, whose room is reused.
  static void ParseNormal(const uint8_t* data, size_t count, std::vector<Setting>* settings);

  void Hold(const Setting& setting);
  void HoldSpecial(uint8_t sub_command, std::vector<uint8_t> arguments);
  void Clear();

  std::optional<uint8_t> Parameter(uint8_t number) const;
  std::optional<uint8_t> ExtendedParameter(uint8_t number) const;
  std::optional<std::vector<uint8_t>> SpecialArguments(uint8_t sub_command) const;
  size_t count() const { return normal_.size() + extended_.size(); }

 private:
  std::map<uint8_t, uint8_t> normal_;
  std::map<uint8_t, uint8_t> extended_;
  std::map<uint8_t, std::vector<uint8_t>> special_;
};

}  // namespace vyn::engine

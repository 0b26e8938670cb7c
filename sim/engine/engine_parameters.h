// The parameter values the engine holds, as the host set them: normal
// parameters by number (0xF0 in the number position is a prefix naming an
// extended number), and the last arguments of each special sub-command.
// Power-on forgets them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  void HoldSpecial(uint8_t sub_command, std::span<const uint8_t> arguments);
  void Clear();

  std::optional<uint8_t> Parameter(uint8_t number) const { return normal_.Find(number); }
  std::optional<uint8_t> ExtendedParameter(uint8_t number) const { return extended_.Find(number); }
  std::optional<std::vector<uint8_t>> SpecialArguments(uint8_t sub_command) const;
  // The same without a copy; nullptr when the sub-command was never sent.
  const std::vector<uint8_t>* FindSpecial(uint8_t sub_command) const;
  size_t count() const { return normal_.count + extended_.count; }
  // Goes up at every change, so that what depends on the values can tell
  // when to look at them again.
  uint32_t changes() const { return changes_; }

 private:
  static constexpr size_t kNumbers = 256;
  // Values by number, and which numbers the host set.
  struct Table {
    std::array<uint8_t, kNumbers> values{};
    std::array<bool, kNumbers> held{};
    size_t count = 0;

    std::optional<uint8_t> Find(uint8_t number) const {
      if (!held[number]) return std::nullopt;
      return values[number];
    }
  };

  Table normal_;
  Table extended_;
  // The arguments keep their room when forgotten, for the next power-on.
  std::array<std::vector<uint8_t>, kNumbers> special_;
  std::array<bool, kNumbers> special_held_{};
  uint32_t changes_ = 0;
};

}  // namespace vyn::engine

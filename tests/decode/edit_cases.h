// A configuration builder for the decode tests: starts all zero (every slot
// off, every window 0..0), or from a record it is given, and sets only what a
// case names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "VynHw.h"

namespace vyn::test {

// The caller's buffer holds the data plus this many bytes.
inline constexpr size_t kRoomBytes = 3;
// A UPC-A barcode with its check character.
inline const std::string kUpc = "036000291452";

class Config {
 public:
  Config() = default;
  // Starts from `record` instead, such as the default configuration.
  explicit Config(const LscConfiguration& record) : record_(record) {}

  Config& On(int slot) {
    record_.EnableFlags |= 1u << slot;
    return *this;
  }
  Config& Off(int slot) {
    record_.EnableFlags &= ~(1u << slot);
    return *this;
  }
  Config& Window(int slot, uint8_t min_length, uint8_t max_length) {
    record_.Slot[slot].MinLength = min_length;
    record_.Slot[slot].MaxLength = max_length;
    return *this;
  }
  Config& Option(int slot, uint8_t value) {
    record_.Slot[slot].Option = value;
    return *this;
  }
  Config& Verify(int slot, uint8_t value) {
    record_.Slot[slot].CheckVerify = value;
    return *this;
  }
  Config& Transmit(int slot, uint8_t value) {
    record_.Slot[slot].CheckTransmit = value;
    return *this;
  }
  const LscConfiguration& record() const { return record_; }

 private:
  LscConfiguration record_{};
};

}  // namespace vyn::test

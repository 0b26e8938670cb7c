// A stand-in for the terminal's EEPROM library: 128 bytes, byte i holding
// i ^ 0x5A.
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kEepromBytes = 128;
constexpr int32_t kOutOfRange = 5;
constexpr int32_t kBadArgument = 3;

// Offset 54 is 0x36, and 0x36 ^ 0x5A gives 0x6C.
uint8_t ByteAt(uint32_t offset) { return static_cast<uint8_t>(offset ^ 0x5A); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t E2pRead(uint32_t offset,
                                                                  uint32_t reserved,
                                                                  uint8_t* buffer, uint32_t count) {
  if (reserved != 0 || buffer == nullptr) return kBadArgument;
  // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that could
  // overflow. Offset 120 leaves room for 8 bytes; offset 128 passes with a count of 0.
  if (offset > kEepromBytes || count > kEepromBytes - offset) return kOutOfRange;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = ByteAt(offset + i);
  return 0;
}

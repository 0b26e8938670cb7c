/*
 * Computes the two-byte checksum that closes a packet and checks a received packet against it.
 */
#include "protocol/packet.h"

namespace vyn {

uint16_t MdlChecksum(const uint8_t* bytes, int32_t count, uint8_t* high, uint8_t* low) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += bytes[i];
  // 04 D0 00 00 sums to 0xD4, giving 0xFF2C; a sum of 0 becomes 0 in the cast.
  const auto checksum = static_cast<uint16_t>(count > 0 ? 0x10000u - (sum & 0xFFFFu) : 0u);
  *high = static_cast<uint8_t>(checksum >> 8);
  *low = static_cast<uint8_t>(checksum);
  return checksum;
}

bool MdlChecksumMatches(const uint8_t* bytes, uint32_t count) {
  if (count < kChecksumBytes) return false;
  uint8_t high = 0;
  uint8_t low = 0;
  MdlChecksum(bytes, static_cast<int32_t>(count - kChecksumBytes), &high, &low);
  return bytes[count - 2] == high && bytes[count - 1] == low;
}

}  // namespace vyn

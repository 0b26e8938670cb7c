#include "engine_framing.h"

namespace vyn::engine {

uint16_t FrameChecksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
}

std::vector<uint8_t> Frame(const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> whole = packet;
  const uint16_t checksum = FrameChecksum(packet.data(), packet.size());
  whole.push_back(static_cast<uint8_t>(checksum >> 8));
  whole.push_back(static_cast<uint8_t>(checksum));
  return whole;
}

bool ChecksumMatches(std::span<const uint8_t> whole) {
  if (whole.size() < kFrameChecksumBytes) return false;
  const size_t body = whole.size() - kFrameChecksumBytes;
  const uint16_t checksum = FrameChecksum(whole.data(), body);
  return whole[body] == static_cast<uint8_t>(checksum >> 8) &&
         whole[body + 1] == static_cast<uint8_t>(checksum);
}

void PacketAssembler::Reset() {
  if (partial()) ++abandoned_;
  size_ = 0;
  length_ = 0;
}

}  // namespace vyn::engine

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

PacketAssembler::Result PacketAssembler::Take(uint8_t value, uint64_t now_ns, uint64_t gap_ns) {
  if (complete_) {
    size_ = 0;
    complete_ = false;
  }
  if (size_ != 0 && now_ns - last_byte_ns_ > gap_ns) {
    size_ = 0;
    ++abandoned_;
  }
  last_byte_ns_ = now_ns;
  if (size_ == 0 && value < kHeaderBytes) return Result::kStray;
  // The length byte holds the packet within the buffer.
  bytes_[size_++] = value;
  if (size_ < bytes_[0] + kFrameChecksumBytes) return Result::kPartial;
  complete_ = true;
  return Result::kComplete;
}

void PacketAssembler::Reset() {
  if (partial()) ++abandoned_;
  size_ = 0;
  complete_ = false;
}

}  // namespace vyn::engine

// The engine's side of the packet framing: a length byte L (counting itself,
// opcode, source, status and data), then the rest of the packet and a
// two-byte checksum, high byte first: L + 2 bytes in all. The checksum is the
// two's complement of the byte sum, modulo 65536.
//
// Kept apart from the driver's own framing code on purpose, so that a fault
// in one shows up against the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vyn::engine {

inline constexpr size_t kHeaderBytes = 4;  // length, opcode, source, status
inline constexpr size_t kFrameChecksumBytes = 2;
inline constexpr uint8_t kLargestLength = 255;
inline constexpr size_t kLongestFrame = kLargestLength + kFrameChecksumBytes;

// Inline, as is the check below: every packet received is checked.
inline uint16_t FrameChecksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
}
// The packet (length byte first, no checksum) with its checksum appended.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& packet);
// Whether a whole received packet ends in the checksum of the rest.
inline bool ChecksumMatches(std::span<const uint8_t> whole) {
  if (whole.size() < kFrameChecksumBytes) return false;
  const size_t body = whole.size() - kFrameChecksumBytes;
  const uint16_t checksum = FrameChecksum(whole.data(), body);
  return whole[body] == static_cast<uint8_t>(checksum >> 8) &&
         whole[body + 1] == static_cast<uint8_t>(checksum);
}

// Collects bytes into whole packets. A byte that cannot start a packet
// (length below 4) is dropped; a pause longer than the gap between two bytes
// abandons the partial packet, and the late byte starts a new one.
class PacketAssembler {
 public:
  enum class Result : uint8_t { kPartial, kComplete, kStray };

  // Takes one byte received at `now_ns`. On kComplete the packet is in
  // packet() until the next byte. Inline: every byte from the host comes
  // here.
  Result Take(uint8_t value, uint64_t now_ns, uint64_t gap_ns) {
    if (missing_ != 0 && now_ns - last_byte_ns_ > gap_ns) {
      missing_ = 0;
      ++abandoned_;
    }
    last_byte_ns_ = now_ns;
    if (missing_ == 0) {
      if (value < kHeaderBytes) return Result::kStray;
      size_ = 0;                               // a complete packet gives way
      missing_ = value + kFrameChecksumBytes;  // within the buffer
    }
    // Worked out apart from the store, which the compiler must take to
    // touch any member.
    const size_t size = size_;
    const size_t missing = missing_ - 1;
    bytes_[size] = value;
    size_ = size + 1;
    missing_ = missing;
    return missing == 0 ? Result::kComplete : Result::kPartial;
  }
  // Forgets a partial packet (the engine lost power).
  void Reset();

  std::span<const uint8_t> packet() const { return {bytes_.data(), size_}; }
  bool partial() const { return missing_ != 0; }
  uint32_t abandoned() const { return abandoned_; }

 private:
  std::array<uint8_t, kLongestFrame> bytes_{};
  size_t size_ = 0;
  // The bytes still to come of the packet that bytes_ starts; 0 while no
  // packet is started, or once it is complete.
  size_t missing_ = 0;
  uint64_t last_byte_ns_ = 0;
  uint32_t abandoned_ = 0;
};

}  // namespace vyn::engine

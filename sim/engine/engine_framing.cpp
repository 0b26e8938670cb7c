/*
 * Builds whole packets by appending their checksum, and clears the assembler's partial packet.
 */
#include "engine_framing.h"

namespace vyn::engine {

std::vector<uint8_t> Frame(const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> whole = packet;
  const uint16_t checksum = FrameChecksum(packet.data(), packet.size());
  whole.push_back(static_cast<uint8_t>(checksum >> 8));
  whole.push_back(static_cast<uint8_t>(checksum));
  return whole;
}

void PacketAssembler::Reset() {
  // Must precede clearing missing_, which partial() reads.
  if (partial()) ++abandoned_;
  size_ = 0;
  missing_ = 0;
}

}  // namespace vyn::engine

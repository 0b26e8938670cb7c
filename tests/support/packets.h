// Packets as they travel: the bytes with their checksum appended.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/packet.h"
#include "support/bytes.h"

namespace vyn::test {

// The bytes of a text, as a peer sends them.
inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The host's acknowledgement as it goes on the line.
inline const Bytes kHostAck(std::begin(HostAck), std::end(HostAck));

inline Bytes Framed(const Bytes& packet) {
  Bytes whole = packet;
  uint8_t high = 0, low = 0;
  MdlChecksum(packet.data(), static_cast<int32_t>(packet.size()), &high, &low);
  whole.push_back(high);
  whole.push_back(low);
  return whole;
}

}  // namespace vyn::test

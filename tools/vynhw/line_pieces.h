// Bytes that one side of the engine's line sent without a pause, split into
// what they are and named from the line's name table (protocol/packet_names.h):
// packets, checked against their checksum; escape commands; download blocks,
// with their number, complement and checksum checked; ACK, NAK and EOT; and
// unknown bytes, each run of them one piece. The protocol decoder for sigrok
// (tools/sigrok/vynhw/pd.py) splits a line the same way, byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/packet_names.h"

namespace vyn::cli {

struct LinePiece {
  size_t at;
  size_t size;
  // "revision", "special command F4 (focus position)", "acknowledgement, bad
  // checksum", "decode data, cut short", "block 3", "NAK", "unknown bytes"
  std::string name;
};

std::vector<LinePiece> SplitLine(const uint8_t* bytes, size_t size, LineSide side);

// The names of the pieces, joined by " + ": "parameter send + parameter send".
std::string NameLine(const uint8_t* bytes, size_t size, LineSide side);

}  // namespace vyn::cli

// What the bytes on the engine's line are, by name, for people: packets by
// their opcode ("parameter send", "revision", "special command F3"), the
// download's escape commands and XMODEM blocks, ACK, NAK and EOT. The one
// place the tools name packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyn::cli {

// The name of the piece of `bytes` at `at` and its length ("bytes" and the
// rest when it is none of the known pieces). `from_port`: the driver sent it.
std::pair<std::string, size_t> NamePacket(const std::vector<uint8_t>& bytes, size_t at,
                                          bool from_port);

}  // namespace vyn::cli

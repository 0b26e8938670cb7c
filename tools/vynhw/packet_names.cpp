/*
 * Names the one piece that starts at a given offset by trying whole packets, escape commands,
 * blocks and single control bytes in turn. The length returned with the name tells the caller how
 * far to move on. Checksums and block complements are not looked at.
 */
#include "packet_names.h"

#include <algorithm>
#include <cstdio>

#include "firmware/download_commands.h"
#include "protocol/packet.h"

namespace vyn::cli {

namespace {

constexpr uint8_t kXmodemStart = 0x01;
// Start byte, number and complement, 128 data bytes and a checksum byte: 3 + 128 + 1 = 132.
constexpr size_t kXmodemBlockBytes = 132;

// One opcode can mean different things by direction: the revision request sent by the driver comes
// back from the engine as the revision.
struct Named {
  uint8_t opcode;
  const char* from_port;
  const char* from_engine;
};

constexpr Named kOpcodes[] = {
    {kOpcodeParameterSend, "parameter send", "parameter send"},
    {kOpcodeAck, "acknowledgement", "acknowledgement"},
    {0xD1, "refusal", "refusal"},
    {kOpcodeRevisionRequest, "revision request", "revision"},
    {kOpcodeDecodeData, "decode data", "decode data"},
};

struct NamedBytes {
  const uint8_t* bytes;
  size_t size;
  const char* name;
};

constexpr NamedBytes kEscapes[] = {
    {kFirstPrepareCommand, sizeof kFirstPrepareCommand, "first preparation command"},
    {kSecondPrepareCommand, sizeof kSecondPrepareCommand, "second preparation command"},
    {kTransferCommand, sizeof kTransferCommand, "transfer command"},
    {kSModeCommand, sizeof kSModeCommand, "s-mode command"},
};

struct NamedByte {
  uint8_t value;
  const char* name;
};

constexpr NamedByte kSingleBytes[] = {{0x06, "ACK"}, {0x15, "NAK"}, {0x04, "EOT"}};

}  // namespace

std::pair<std::string, size_t> NamePacket(const std::vector<uint8_t>& bytes, size_t at,
                                          bool from_port) {
  // `at` must lie inside `bytes`; at or past the end, the reads below would leave the vector.
  const size_t left = bytes.size() - at;
  const uint8_t first = bytes[at];
  // A packet counts only when it is complete, checksum included. A shorter one, or one with an
  // unlisted opcode, falls through to the tables below.
  if (left >= 2 && first >= 4 && first + kChecksumBytes <= left) {
    for (const Named& named : kOpcodes) {
      if (named.opcode != bytes[at + 1]) continue;
      std::string name = from_port ? named.from_port : named.from_engine;
      if (named.opcode == kOpcodeParameterSend && first > kSubCommandOffset &&
          bytes[at + kSpecialMarkOffset] == kSpecialCommandMark) {
        char sub[40];
        std::snprintf(sub, sizeof sub, "special command %02X", bytes[at + kSubCommandOffset]);
        name = sub;
      }
      return {name, first + kChecksumBytes};
    }
  }
  for (const NamedBytes& escape : kEscapes) {
    if (left >= escape.size && std::equal(escape.bytes, escape.bytes + escape.size,
                                          bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return {escape.name, escape.size};
    }
  }
  if (first == kXmodemStart && left >= kXmodemBlockBytes) {
    return {"block " + std::to_string(bytes[at + 1]), kXmodemBlockBytes};
  }
  for (const NamedByte& single : kSingleBytes) {
    if (first == single.value) return {single.name, 1};
  }
  // Takes everything to the end, even when a known piece starts further on.
  return {"bytes", left};
}

}  // namespace vyn::cli

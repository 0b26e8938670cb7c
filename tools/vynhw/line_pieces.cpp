/*
 * SplitLine walks the bytes and tries a fixed list of matchers at each position; the first that
 * fits gives the piece's size and name, and the walk moves on by that size. Where none fits, the
 * walk moves on by one unknown byte. The matchers may read the first byte without a size check,
 * because they are called only while bytes remain.
 */
#include "line_pieces.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "firmware/download_commands.h"
#include "protocol/packet.h"

namespace vyn::cli {

namespace {

// The length byte of a packet without data.
constexpr size_t kShortestPacketLength = 4;
constexpr size_t kBlockNumberAt = 1;
constexpr size_t kBlockComplementAt = 2;
// Also serves as a marker: SplitLine compares the last piece's name with it to grow a run, so no
// matcher may return this name.
constexpr char kUnknownBytes[] = "unknown bytes";

struct Match {
  size_t size;
  std::string name;
};

// The bytes left from `at`, with the side that sent them.
struct Rest {
  const uint8_t* bytes;
  size_t size;
  LineSide side;
};

// Needs two bytes, which MatchPacket has checked. The sub-command is read only if both the
// packet's own length and the bytes at hand reach it, so a packet cut short after that byte still
// gets its special name.
std::string PacketBaseName(const Rest& rest, const char* name) {
  const size_t length = rest.bytes[0];
  if (rest.bytes[1] != kOpcodeParameterSend || length <= kSubCommandOffset ||
      rest.size <= kSubCommandOffset || rest.bytes[kSpecialMarkOffset] != kSpecialCommandMark) {
    return name;
  }
  const uint8_t sub = rest.bytes[kSubCommandOffset];
  char text[64];
  const char* sub_name = SubCommandName(sub);
  if (sub_name != nullptr) {
    std::snprintf(text, sizeof text, "special command %02X (%s)", sub, sub_name);
  } else {
    std::snprintf(text, sizeof text, "special command %02X", sub);
  }
  return text;
}

// A length byte, then an opcode the side sends; cut short when the bytes end
// before the packet does.
std::optional<Match> MatchPacket(const Rest& rest) {
  if (rest.size < 2 || rest.bytes[0] < kShortestPacketLength) return std::nullopt;
  const char* name = PacketName(rest.bytes[1], rest.side);
  if (name == nullptr) return std::nullopt;
  // The length byte counts itself but not the checksum: a 4 stands for four bytes, then the
  // checksum.
  const size_t whole = rest.bytes[0] + kChecksumBytes;
  if (rest.size < whole) return Match{rest.size, PacketBaseName(rest, name) + ", cut short"};
  const bool intact = MdlChecksumMatches(rest.bytes, static_cast<uint32_t>(whole));
  return Match{whole, PacketBaseName(rest, name) + (intact ? "" : ", bad checksum")};
}

std::optional<Match> MatchEscape(const Rest& rest) {
  size_t count = 0;
  const RawCommandName* escapes = EscapeCommandNames(&count);
  for (size_t i = 0; i < count; ++i) {
    const RawCommandName& escape = escapes[i];
    // An escape must be there in full; the start of one is left to the later matchers.
    if (rest.size >= escape.size &&
        std::equal(escape.bytes, escape.bytes + escape.size, rest.bytes)) {
      return Match{escape.size, escape.name};
    }
  }
  return std::nullopt;
}

std::optional<Match> MatchBlock(const Rest& rest) {
  if (rest.bytes[0] != kSoh) return std::nullopt;
  if (rest.size < kBlockBytes) return Match{rest.size, "block, cut short"};
  const uint8_t number = rest.bytes[kBlockNumberAt];
  const uint8_t* data = rest.bytes + kBlockHeaderBytes;
  uint8_t sum = 0;
  // The sum wraps at 256: data bytes that add up to 300 must be followed by 44.
  for (size_t i = 0; i < kBlockDataBytes; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  std::string name = "block " + std::to_string(number);
  // Number and complement add up to FF, so block 3 carries FC. A wrong one only marks the name;
  // the piece keeps its full size.
  if (rest.bytes[kBlockComplementAt] != static_cast<uint8_t>(0xFF - number)) {
    name += ", bad complement";
  }
  if (data[kBlockDataBytes] != sum) name += ", bad checksum";
  return Match{kBlockBytes, name};
}

std::optional<Match> MatchControl(const Rest& rest) {
  const char* name = ControlByteName(rest.bytes[0]);
  if (name == nullptr) return std::nullopt;
  return Match{1, name};
}

// Tried in this order at every piece's first byte.
constexpr std::optional<Match> (*kMatchers[])(const Rest&) = {MatchPacket, MatchEscape, MatchBlock,
                                                              MatchControl};

}  // namespace

std::vector<LinePiece> SplitLine(const uint8_t* bytes, size_t size, LineSide side) {
  std::vector<LinePiece> pieces;
  for (size_t at = 0; at < size;) {
    const Rest rest{bytes + at, size - at, side};
    std::optional<Match> match;
    for (const auto matcher : kMatchers) {
      if ((match = matcher(rest))) break;
    }
    if (match) {
      pieces.push_back({at, match->size, std::move(match->name)});
      // Only the name was moved out above, so the size still holds. It must be at least 1, or the
      // loop would never end.
      at += match->size;
      continue;
    }
    // An unknown byte joins the unknown bytes just before it.
    if (!pieces.empty() && pieces.back().name == kUnknownBytes) {
      // Pieces leave no gaps, so the last one ends just before this byte. Two unknown bytes, a NAK
      // and another unknown byte give pieces of 2, 1 and 1.
      ++pieces.back().size;
    } else {
      pieces.push_back({at, 1, kUnknownBytes});
    }
    ++at;
  }
  return pieces;
}

std::string NameLine(const uint8_t* bytes, size_t size, LineSide side) {
  std::string names;
  for (const LinePiece& piece : SplitLine(bytes, size, side)) {
    names += (names.empty() ? "" : " + ") + piece.name;
  }
  return names;
}

}  // namespace vyn::cli

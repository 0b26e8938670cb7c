// The start-up options the registry holds, read once by LSCHwInit.
#pragma once

#include <cstdint>

namespace vyn {

inline constexpr const char* kLaserKey = "Drivers\\TALMO\\Laser";
inline constexpr const char* kDecodeOptionsKey = "Drivers\\TALMO\\Laser\\DecodeOptions";

// A command string is read into 64 bytes with its terminating zero.
inline constexpr uint32_t kCommandStringBytes = 64;

// Reads "PortLog", the six decode options, "SupplementalCheck" (into the
// alternative templates) and the raw commands "Command1".."Command4" over
// the defaults already in the state block. Missing keys and values, and a
// command string too long to read, leave what is there.
void ReadRegistryOptions();

// Fills one 32-byte registry command slot from hexadecimal text: two digits
// per byte, a last odd character ignored, any non-digit counting as 0. The
// slot's first byte becomes the packet length (bytes + 1), or 0 when the text
// holds no whole byte.
void ParseHexCommand(uint8_t* slot, const char16_t* text);

}  // namespace vyn

/*
 * Turns a caller code and its data into display text: add-on flags are split off before the family
 * lookup, and the number shown keeps them.
 */
#include "symbology_names.h"

#include <cstdio>

#include "VynHw.h"

namespace vyn::cli {

namespace {

constexpr uint8_t kGs = 0x1D;

struct SymbologyName {
  uint32_t code;
  const char* name;
};

// The caller codes whose family has a name; the others are shown by number.
constexpr SymbologyName kSymbologyNames[] = {
    {2, "UPC/EAN"}, {3, "UPC/EAN"},   {5, "UPC/EAN"},  {7, "UPC/EAN"},   {8, "Code 39"},
    {9, "Codabar"}, {13, "Code 128"}, {15, "GS1-128"}, {23, "Code 128"},
};

}  // namespace

std::string FamilyName(uint32_t code) {
  // With the flags masked off, 0x4003 looks up 3 and gives "UPC/EAN", and the flag then adds its
  // suffix.
  const uint32_t base = code & ~static_cast<uint32_t>(LscAddon5Flag | LscAddon2Flag);
  for (const SymbologyName& entry : kSymbologyNames) {
    if (entry.code != base) continue;
    std::string name = entry.name;
    if (code & LscAddon2Flag) name += " + 2-char add-on";
    if (code & LscAddon5Flag) name += " + 5-char add-on";
    return name;
  }
  return "";
}

std::string SymbologyText(uint32_t code) {
  const std::string family = FamilyName(code);
  if (family.empty()) return "code " + std::to_string(code);
  char number[16];
  // Codes above 0xFF, such as flagged ones, print in hexadecimal; the longest, " (0xFFFFFFFF)",
  // fits the buffer.
  std::snprintf(number, sizeof number, code > 0xFF ? " (0x%X)" : " (%u)", code);
  return family + number;
}

std::string Printable(const std::string& data) {
  std::string out;
  for (const char c : data) {
    // Unsigned, or bytes from 0x80 could sign-extend and print as FFFFFF80.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kGs) {
      // A backslash becomes \x5C, so a literal \x41 in the data is not mistaken for an escape.
      out += "<GS>";
    } else if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace vyn::cli

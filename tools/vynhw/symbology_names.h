// How the tools show a delivered barcode to people: its symbology's family
// by name, and its data with the unprintable bytes escaped.
#pragma once

#include <cstdint>
#include <string>

namespace vyn::cli {

// "Code 39", "UPC/EAN + 2-char add-on", or "" for a code whose family has no name.
std::string FamilyName(uint32_t code);
// "Code 39 (8)", "UPC/EAN + 2-char add-on (0x4003)", or "code 10".
std::string SymbologyText(uint32_t code);
// Printable ASCII as it is, GS as <GS>, every other byte as \xHH.
std::string Printable(const std::string& data);

}  // namespace vyn::cli

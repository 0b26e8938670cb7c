#include "decode/symbology.h"

namespace vyn {
namespace {

struct SymbologyRow {
  uint8_t engine_code;
  uint32_t caller_code;
};

// Searched in this order; the engine marks a 2-character add-on by adding
// 0x40 and a 5-character add-on by adding 0x80 to the UPC/EAN base bytes.
constexpr SymbologyRow kSymbologyRows[] = {
    {0x01, 8},      {0x02, 9},  {0x03, 13},     {0x04, 10},     {0x05, 16}, {0x06, 11},
    {0x07, 12},     {0x08, 3},  {0x48, 0x4003}, {0x88, 0x2003}, {0x09, 7},  {0x49, 0x4007},
    {0x89, 0x2007}, {0x0A, 5},  {0x4A, 0x4005}, {0x8A, 0x2005}, {0x0B, 2},  {0x4B, 0x4002},
    {0x8B, 0x2002}, {0x0E, 14}, {0x0F, 15},     {0x13, 8},      {0x23, 18}, {0x24, 17},
    {0x25, 19},     {0x26, 23},
};
static_assert(sizeof kSymbologyRows / sizeof kSymbologyRows[0] == 26);

uint16_t AddonLength(uint32_t symbology) {
  if (symbology & LscAddon2Flag) return kAddon2Length;
  if (symbology & LscAddon5Flag) return kAddon5Length;
  return 0;
}

}  // namespace

uint32_t ConvertSymbology(uint8_t engine_code) {
  for (const SymbologyRow& row : kSymbologyRows) {
    if (row.engine_code == engine_code) return row.caller_code;
  }
  return kSymbologyNone;
}

bool CutAddon(uint8_t* data, uint16_t* length, uint32_t* symbology) {
  const uint16_t addon = AddonLength(*symbology);
  if (addon == 0 || *length <= addon) return false;
  *symbology &= ~kAddonFlags;
  *length = static_cast<uint16_t>(*length - addon);
  data[*length] = 0;
  return true;
}

}  // namespace vyn

// Brings the data of one decoded barcode into the form the caller expects for
// its symbology, as the configuration asks: start and stop characters, check
// characters, length windows, GS characters and prefixes, and the code changes
// of the Code 128 family.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

// Works in place: `data` has room for `*length` bytes plus three. A rejected
// result leaves symbology code 0 and length 0; data shorter than a removal
// asks for is rejected untouched. Returns false when the final length is 0
// (editing that removes everything keeps the symbology code).
bool DataEdit(const LscConfiguration* configuration, uint32_t* symbology, uint8_t* data,
              uint16_t* length);

}  // namespace vyn

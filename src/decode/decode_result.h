// What LSCHwGetDecodeResult does with a received barcode: the caller's
// symbology code, the check characters, the gating of the UPC/EAN variants by
// the configuration, and the data editing.
#pragma once

#include <cstdint>

namespace vyn {

// `engine_code` is the code byte of the decode packet; `data` holds `*length`
// received bytes and has room for three more. Sets `*symbology` and
// `*length` and returns LscResultSuccess, or LscResultCommFailed when the
// result is rejected (then the length is 0). Reads CurrentConfiguration and
// dwDoWpcAddonMode.
int32_t ProcessDecodeResult(uint8_t engine_code, uint8_t* data, uint16_t* length,
                            uint32_t* symbology);

}  // namespace vyn

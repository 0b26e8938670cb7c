// Exports whose behaviour is still to come: decoded barcode retrieval.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwGetDecodeResult(uint8_t*, uint16_t*, uint32_t*) { return LscResultSuccess; }

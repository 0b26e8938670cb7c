// Exports whose behaviour is still to come: the engine firmware download.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwFWDownloadFirmware(const uint8_t*, uint32_t) { return LscResultSuccess; }

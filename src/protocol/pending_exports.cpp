// Exports whose behaviour is still to come: the engine revision query.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwFWGetFirmwareVersion(char*) { return LscResultSuccess; }

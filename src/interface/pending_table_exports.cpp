// Exports whose behaviour is still to come: the capability and default tables.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwGetDefaultSettings(LscConfiguration*) { return LscResultSuccess; }
extern "C" int32_t LSCHwGetAvailableDigit(LscConfiguration*) { return LscResultSuccess; }
extern "C" int32_t LSCHwGetAvailableSelect(uint8_t*) { return LscResultSuccess; }
extern "C" int32_t LSCHwCheckSupportAPI(int32_t, int32_t*) { return LscResultSuccess; }

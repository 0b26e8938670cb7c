// Exports whose behaviour is still to come: engine start-up, power cycles and scanning.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwInit(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwDeinit(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwPowerUp(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwPowerDown(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwStartScan(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwStopScan(void) { return LscResultSuccess; }

// Exports whose behaviour is still to come: the indicators.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwBuzzer(int32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwLED(int32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwVibrator(int32_t) { return LscResultSuccess; }

// Exports whose behaviour is still to come: the indicators and the event log.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwBuzzer(int32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwLED(int32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwVibrator(int32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwWriteLog(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return LscResultSuccess; }
extern "C" int32_t LSCHwReadLog(int32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*) { return LscResultSuccess; }
extern "C" int32_t InSuspendSequence(void) { return LscResultSuccess; }

// Exports whose behaviour is still to come: the configuration exports.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwSetConfiguration(const LscConfiguration*) { return LscResultSuccess; }
extern "C" int32_t LSCHwSetCustomize(const LscCustomize*) { return LscResultSuccess; }
extern "C" int32_t LSCHwSetReadTwiceMode(int32_t) { return LscResultSuccess; }

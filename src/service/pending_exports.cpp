// Exports whose behaviour is still to come: scan test, laser calibration and the EEPROM parameters.
// Until then each one returns 0 and does nothing.
#include "VynHw.h"

extern "C" int32_t LSCHwScanTest(uint32_t, int32_t, ScanTestResult*) { return LscResultSuccess; }
extern "C" int32_t LSCHwLaserCalibrationOn(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwLaserCalibrationOff(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwGetCalibResult(CalibResult*) { return LscResultSuccess; }
extern "C" int32_t LSCHwCheckEepromModel(void) { return LscResultSuccess; }
extern "C" int32_t LSCHwGetEepromSwingParam(uint8_t*) { return LscResultSuccess; }

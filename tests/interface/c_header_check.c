/* The public header must serve a C99 caller: this file includes it, uses its
 * records and calls exports as plain C. */
#include "VynHw.h"

/* Returns how many checks failed, 0 to 8. A comparison in C yields 0 or 1, so a failed check adds
   one and the later ones still run. */
int vynhw_c_header_check(void) {
    LscConfiguration configuration;
    ScanTestResult result;
    CalibResult calib;
    LscModuleInfo info;
    int32_t value = 0;
    int failures = 0;

    /* The records stay uninitialised because sizeof needs only their types. A header change that
       alters one of these byte counts still compiles here and shows up in the total. */
    failures += sizeof configuration != 252;
    failures += sizeof result != 32;
    failures += sizeof calib != 48;
    failures += sizeof info != 400;
    /* The header is this file's only include, so it must itself bring in offsetof as well as
       int32_t. */
    failures += offsetof(LscCustomize, CustomFlag) != 1068;
    /* value starts at 0, so a call that reports success without storing 1 is counted too. The ||
       gives 0 or 1, so this line adds at most one. */
    failures += LSCHwGetPlatform(&value) != LscResultSuccess || value != 1;
    /* A do-nothing export called with arguments, as C allows for it. */
    failures += LSCHwGetGainControl(1, &value) != LscResultSuccess;
    failures += NotFoundValue != -63728;
    return failures;
}

/* Every do-nothing export, called with arguments; returns how many did not
 * return 0. */
int vynhw_c_call_do_nothing_exports(int32_t* out) {
    int failures = 0;
    failures += LSCHwLaserResumeOn(1) != 0;
    failures += LSCHwLaserResumeOff(out) != 0;
    /* The first argument is a pointer here and the integer 1 in the check above; both compile only
       while the header declares this export without parameter types. */
    failures += LSCHwGetGainControl(out, out) != 0;
    failures += LSCHwGetGainControlStatus(out) != 0;
    failures += LSCHwSetScanTestMode(3, 4) != 0;
    failures += LSCHwGetScanTestMode(out) != 0;
    failures += LSCHwGetLastDecodeInfo(out, 16) != 0;
    failures += LSCHwPowerUpModule() != 0;
    failures += LSCHwPowerDownModule(0) != 0;
    failures += LSCHwResetModule(-1) != 0;
    failures += LSCHwFWDownloadDriver(out, 100) != 0;
    failures += LSCHwGetBarData(out, out, out) != 0;
    failures += LSCHwGetIntFact(out) != 0;
    failures += LSCHwSetBlink(1, 2, 3) != 0;
    failures += LSCHwGetBlink(out) != 0;
    failures += LSCHwGetTimingCount(out) != 0;
    failures += LSCHwGetPulseCount(out) != 0;
    failures += LSCHwGetMarginCheck(out) != 0;
    failures += LSCHwSetMarginCheck(7) != 0;
    failures += LSCHwSetNoiseCancel(7) != 0;
    failures += LSCHwGetNoiseCancel(out) != 0;
    failures += LSCHwSetBarRecControl(1, out) != 0;
    failures += LSCHwGetBarRecControl(out) != 0;
    failures += LSCHwGetBarRecInfo(out, 8) != 0;
    failures += LSCHwSetGainControl(2) != 0;
    failures += LSCHwGetSignalStatus(out) != 0;
    failures += LCUHwSetFilter(1) != 0;
    failures += LCUHwGetFilter(out) != 0;
    failures += LSCHwGetScanTestData(out, 32) != 0;
    failures += LSCHwClearScanTestData() != 0;
    failures += LSCHwGetDecLogArea(out, out) != 0;
    failures += LSCHwGetShutterSpeed(out) != 0;
    failures += LSCHwSetShutterSpeed(100) != 0;
    failures += LSCHwGetIllumination(out) != 0;
    failures += LSCHwSetIllumination(1) != 0;
    failures += LSCHwIndicator(1, 2) != 0;
    failures += LSCHwDeviceMutex(1) != 0;
    /* Ranges from 0 to 37, one for each call above; the total does not tell which export failed. */
    return failures;
}

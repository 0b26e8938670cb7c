// The exports that do nothing and return 0, whatever state the library is in.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn::test {

using NoArguments = int32_t (*)();

// The element type admits only exports that take no arguments and return int32_t; one with a
// parameter does not convert and fails to compile here. The length comes from the list, so a
// range-based loop picks up an added entry. Entries carry no name, only a position: index 4 is
// LSCHwSetScanTestMode.
inline constexpr NoArguments kDoNothingExports[] = {
    LSCHwLaserResumeOn,   LSCHwLaserResumeOff,    LSCHwGetGainControl,    LSCHwGetGainControlStatus,
    LSCHwSetScanTestMode, LSCHwGetScanTestMode,   LSCHwGetLastDecodeInfo, LSCHwPowerUpModule,
    LSCHwPowerDownModule, LSCHwResetModule,       LSCHwFWDownloadDriver,  LSCHwGetBarData,
    LSCHwGetIntFact,      LSCHwSetBlink,          LSCHwGetBlink,          LSCHwGetTimingCount,
    LSCHwGetPulseCount,   LSCHwGetMarginCheck,    LSCHwSetMarginCheck,    LSCHwSetNoiseCancel,
    LSCHwGetNoiseCancel,  LSCHwSetBarRecControl,  LSCHwGetBarRecControl,  LSCHwGetBarRecInfo,
    LSCHwSetGainControl,  LSCHwGetSignalStatus,   LCUHwSetFilter,         LCUHwGetFilter,
    LSCHwGetScanTestData, LSCHwClearScanTestData, LSCHwGetDecLogArea,     LSCHwGetShutterSpeed,
    LSCHwSetShutterSpeed, LSCHwGetIllumination,   LSCHwSetIllumination,   LSCHwIndicator,
    LSCHwDeviceMutex,
};

}  // namespace vyn::test

// The exports' bodies, unrecorded. The exported names themselves
// (recorded_exports.cpp) tell a session recording of each call and its
// return, then call these; the driver calls these too when one export uses
// another (a power cycle inside a read), so that only the caller's own
// calls are in a session.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

// The keys whose quick-event name LSCHwGetKeyQuickEventName writes: all
// three trigger bits.
inline constexpr uint32_t kTriggerKeyBits = 0x001 | 0x002 | 0x100;

}  // namespace vyn

namespace vyn::exports {

int32_t LSCHwBuzzer(int32_t pattern);
int32_t LSCHwLED(int32_t led);
int32_t LSCHwVibrator(int32_t on);
int32_t LSCHwWriteLog(uint32_t code, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                      uint32_t arg5, uint32_t arg6, uint32_t arg7);
int32_t LSCHwReadLog(int32_t slot, uint32_t* word0, uint32_t* word1, uint32_t* word2,
                     uint32_t* word3, uint32_t* word4, uint32_t* word5, uint32_t* word6,
                     uint32_t* word7);
int32_t InSuspendSequence();
int32_t LSCHwSetConfiguration(const LscConfiguration* configuration);
int32_t LSCHwSetReadTwiceMode(int32_t mode);
int32_t LSCHwSetCustomize(const LscCustomize* customize);
int32_t LSCHwLaserOn();
int32_t LSCHwLaserOff();
int32_t LSCHwSetSwing(int32_t mode, int32_t value1, int32_t value2, int32_t value3, int32_t value4);
int32_t LSCHwGetSwing(int32_t* mode, int32_t* value1, int32_t* value2, int32_t* value3,
                      int32_t* value4);
int32_t LSCHwGetModuleInfo(LscModuleInfo* info);
int32_t LSCHwOpenSerialPort();
int32_t LSCHwCloseSerialPort();
int32_t LSCHwGetProductName(char* buffer);
int32_t LSCHwGetSystemSettingsPath(VynWideChar* buffer);
int32_t LSCHwGetVirtualKey(uint32_t key, int32_t* virtual_key);
int32_t LSCHwGetPlatform(int32_t* platform);
int32_t LSCHwGetKeyQuickEventName(uint32_t keys, VynWideChar* buffer);
int32_t LSCHwGetNeedEarlyLed(int32_t* need);
int32_t LSCHwSetPortLog(int32_t mode);
int32_t LSCHwGetPortLog(int32_t* mode);
int32_t LSCHwGetReadTwiceMode(int32_t* mode);
int32_t LSCHwGetDefaultSettings(LscConfiguration* configuration);
int32_t LSCHwGetAvailableDigit(LscConfiguration* table);
int32_t LSCHwGetAvailableSelect(uint8_t* table);
int32_t LSCHwCheckSupportAPI(int32_t id, int32_t* value);
int32_t LSCHwInit();
int32_t LSCHwPowerUp();
int32_t LSCHwPowerDown();
int32_t LSCHwDeinit();
int32_t LSCHwStartScan();
int32_t LSCHwStopScan();
int32_t LSCHwFWGetFirmwareVersion(char* buffer);
int32_t LSCHwGetDecodeResult(uint8_t* data, uint16_t* length, uint32_t* symbology);
int32_t LSCHwScanTest(uint32_t mode, int32_t count, ScanTestResult* results);
int32_t LSCHwLaserCalibrationOn();
int32_t LSCHwLaserCalibrationOff();
int32_t LSCHwGetCalibResult(CalibResult* result);
int32_t LSCHwFocusStart(uint32_t position);
int32_t LSCHwReadFocusSstatus();
int32_t LSCHwGetEepromSwingParam(uint8_t* buffer);
int32_t LSCHwCheckEepromModel();
int32_t LSCHwFWDownloadFirmware(const uint8_t* image, uint32_t size);
int32_t LSCHwSendReceiveCommandData(const uint8_t* command, int32_t length, uint8_t* reply,
                                    int32_t* reply_length);

}  // namespace vyn::exports

/*
 * VynHw — hardware layer of the terminal's laser barcode reader.
 *
 * The library's whole surface: 84 flat functions and the records that cross
 * the boundary. Every export returns a signed 32-bit result (0 = success,
 * the codes below otherwise), except LSCHwReadFocusSstatus, InSuspendSequence
 * and LSCHwBuzzer, which return a value of their own.
 *
 * Calling order: LSCHwInit first, once; LSCHwSetConfiguration (with
 * LSCHwSetCustomize and LSCHwSetReadTwiceMode as needed); reads as
 * LSCHwStartScan, LSCHwGetDecodeResult, LSCHwStopScan; LSCHwDeinit last.
 * Engine operations must not overlap. No export checks its pointers: every
 * output must be valid and as large as stated.
 *
 * The header compiles warning-free as C99 to C23 and as C++11 to C++20.
 */
#ifndef VYNHW_H
#define VYNHW_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VYNHW_API
#else
#define VYNHW_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define VYNHW_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#else
#define VYNHW_STATIC_ASSERT(cond, name) typedef char vynhw_assert_##name[(cond) ? 1 : -1]
#endif

/* ---- Result codes ------------------------------------------------------ */

enum {
  LscResultSuccess = 0,
  /* hardware windows not mapped at start-up, or the event log window not mapped */
  LscResultNotMapped = 1,
  /* a service operation produced no result (firmware download, calibration) */
  LscResultNoServiceResult = 2,
  /* EEPROM data not available, or the model check failed */
  LscResultEepromFailed = 8,
  /* the engine was power-cycled after an invalid interrupt */
  LscResultPowerCycled = 9,
  /* the identifier passed in is not in the driver's table */
  LscResultNotInTable = 101,
  /* engine communication failed, or the decoded data was rejected */
  LscResultCommFailed = 106,
  /* the scan-test mode word was refused */
  LscResultInvalidSelector = -2
};

/* Written by LSCHwCheckSupportAPI for an unknown identifier, and held in the
 * supported-function table by identifiers that are listed but not supported. */
enum { NotFoundValue = -63728 /* 0xFFFF0710 */ };

/* Caller symbology flags carried by UPC/EAN codes with an add-on. */
enum { LscAddon5Flag = 0x2000, LscAddon2Flag = 0x4000 };

/* ---- Records ----------------------------------------------------------- */

/* Texts that the terminal's caller reads as wide characters are UTF-16 code
 * units on every host; wchar_t is 32 bits on Linux and is never used. */
typedef uint16_t VynWideChar;

typedef struct LscSymbologySlot {
  uint8_t Reserved;      /* +0: 0xFF in the default record; not read */
  uint8_t MinLength;     /* +1 */
  uint8_t MaxLength;     /* +2 */
  uint8_t Option;        /* +3: meaning per slot */
  uint8_t CheckVerify;   /* +4 */
  uint8_t CheckTransmit; /* +5: 0 removes the check character(s) */
} LscSymbologySlot;

enum { LscSlotCount = 32, LscEnabledSlotCount = 17 };

/* The reader configuration, 252 bytes, little-endian. */
typedef struct LscConfiguration {
  uint32_t EnableFlags;                /* 0: bit k switches slot k on (k = 0..16) */
  LscSymbologySlot Slot[LscSlotCount]; /* 4 + 6k */
  uint8_t ReadMode;                    /* 196: 4 forces engine parameter 0x89 to 0 */
  uint8_t Unused197[6];                /* 197..202 */
  uint8_t EngineOptions;               /* 203: bits 0, 1-2, 3 and 5 are read */
  int32_t DecodeLevel;                 /* 204: level 1..9, signed */
  uint32_t Unused208[7];               /* 208..235 */
  uint32_t SwingEnable;                /* 236 */
  uint32_t Unused240[3];               /* 240..251 */
} LscConfiguration;

/* The customize record, 1152 bytes; only three fields are read. */
typedef struct LscCustomize {
  uint8_t Unused0[1032];
  uint32_t CustomSelect;  /* 1032 */
  uint16_t CustomBits[8]; /* 1036 + 2i */
  uint8_t Unused1052[16];
  uint16_t CustomFlag; /* 1068 */
  uint8_t Unused1070[82];
} LscCustomize;

/* One scan-test read, 32 bytes. */
typedef struct ScanTestResult {
  uint16_t Decoded;    /* 1 = a barcode was read */
  uint16_t TailByte;   /* the packet's trailing byte */
  uint16_t Symbology;  /* caller symbology code */
  uint16_t DataLength; /* not limited to the 24 bytes of Data */
  uint8_t Data[24];
} ScanTestResult;

/* Laser calibration result: twelve values 0..65535. */
typedef struct CalibResult {
  uint32_t Word[12];
} CalibResult;

/* Module information: the engine revision text, zero-terminated, in the first
 * 64 bytes; the word at offset 396 is set to LscModuleInfoKind. The rest
 * belongs to the caller and is never touched. */
typedef struct LscModuleInfo {
  char Revision[64];
  uint8_t CallerOwned[332];
  uint32_t InfoKind; /* 396 */
} LscModuleInfo;

enum { LscModuleInfoKind = 2 };

/* Sizes of the raw tables the capability exports copy. */
enum {
  LscConfigurationSize = 252,
  LscCustomizeSize = 1152,
  LscAvailableSelectSize = 2912,
  LscEepromSwingParamSize = 64,
  LscProductNameSize = 8,
  LscFirmwareVersionBufferSize = 129,
  LscDecodeBufferSize = 245, /* 242 data bytes and up to three added by editing */
  LscCommandReplyBufferSize = 256
};

VYNHW_STATIC_ASSERT(sizeof(LscSymbologySlot) == 6, slot_size);
VYNHW_STATIC_ASSERT(sizeof(LscConfiguration) == 252, configuration_size);
VYNHW_STATIC_ASSERT(offsetof(LscConfiguration, Slot) == 4, configuration_slot);
VYNHW_STATIC_ASSERT(offsetof(LscConfiguration, ReadMode) == 196, configuration_read_mode);
VYNHW_STATIC_ASSERT(offsetof(LscConfiguration, EngineOptions) == 203, configuration_engine_options);
VYNHW_STATIC_ASSERT(offsetof(LscConfiguration, DecodeLevel) == 204, configuration_decode_level);
VYNHW_STATIC_ASSERT(offsetof(LscConfiguration, SwingEnable) == 236, configuration_swing_enable);
VYNHW_STATIC_ASSERT(sizeof(LscCustomize) == 1152, customize_size);
VYNHW_STATIC_ASSERT(offsetof(LscCustomize, CustomSelect) == 1032, customize_select);
VYNHW_STATIC_ASSERT(offsetof(LscCustomize, CustomBits) == 1036, customize_bits);
VYNHW_STATIC_ASSERT(offsetof(LscCustomize, CustomFlag) == 1068, customize_flag);
VYNHW_STATIC_ASSERT(sizeof(ScanTestResult) == 32, scan_test_size);
VYNHW_STATIC_ASSERT(offsetof(ScanTestResult, TailByte) == 2, scan_test_tail);
VYNHW_STATIC_ASSERT(offsetof(ScanTestResult, Symbology) == 4, scan_test_symbology);
VYNHW_STATIC_ASSERT(offsetof(ScanTestResult, DataLength) == 6, scan_test_length);
VYNHW_STATIC_ASSERT(offsetof(ScanTestResult, Data) == 8, scan_test_data);
VYNHW_STATIC_ASSERT(sizeof(CalibResult) == 48, calib_size);
VYNHW_STATIC_ASSERT(sizeof(LscModuleInfo) == 400, module_info_size);
VYNHW_STATIC_ASSERT(offsetof(LscModuleInfo, InfoKind) == 396, module_info_kind);
VYNHW_STATIC_ASSERT(sizeof(VynWideChar) == 2, wide_char_size);

/* ---- Life cycle -------------------------------------------------------- */

/* Reads the start-up options, maps the hardware windows, brings the engine up
 * and starts the workers. 0, or LscResultNotMapped. A failed engine bring-up
 * does not fail it: the engine is then marked as not working. */
VYNHW_API int32_t LSCHwInit(void);
/* Powers the engine down and unmaps the register windows. 0. */
VYNHW_API int32_t LSCHwDeinit(void);
/* Brings the engine up again, up to five attempts. 0 or LscResultCommFailed;
 * 0 without acting while the engine is marked as not working. */
VYNHW_API int32_t LSCHwPowerUp(void);
/* Powers the engine down; the next bring-up negotiates the speed again. 0. */
VYNHW_API int32_t LSCHwPowerDown(void);

/* ---- Reading ----------------------------------------------------------- */

/* Pulls the trigger line (waits for a running focus move). 0. */
VYNHW_API int32_t LSCHwStartScan(void);
/* Releases the trigger line. 0. */
VYNHW_API int32_t LSCHwStopScan(void);
/* Receives one decoded barcode. data must hold LscDecodeBufferSize bytes.
 * 0 = delivered; LscResultPowerCycled = invalid interrupt, the engine was
 * power-cycled; LscResultCommFailed = nothing delivered. */
VYNHW_API int32_t LSCHwGetDecodeResult(uint8_t* data, uint16_t* length, uint32_t* symbology);

/* ---- Configuration ----------------------------------------------------- */

VYNHW_API int32_t LSCHwSetConfiguration(const LscConfiguration* configuration);
VYNHW_API int32_t LSCHwSetCustomize(const LscCustomize* customize);
VYNHW_API int32_t LSCHwSetReadTwiceMode(int32_t mode);
VYNHW_API int32_t LSCHwGetReadTwiceMode(int32_t* mode);

/* ---- Capability tables (any state) ------------------------------------- */

VYNHW_API int32_t LSCHwGetDefaultSettings(LscConfiguration* configuration);
/* Allowed length ranges, in the layout of LscConfiguration. */
VYNHW_API int32_t LSCHwGetAvailableDigit(LscConfiguration* table);
/* Allowed option values, LscAvailableSelectSize bytes. */
VYNHW_API int32_t LSCHwGetAvailableSelect(uint8_t* table);
/* 0 with the table's value for a listed id (0 or NotFoundValue);
 * LscResultNotInTable with NotFoundValue otherwise. */
VYNHW_API int32_t LSCHwCheckSupportAPI(int32_t id, int32_t* value);

/* ---- Engine firmware --------------------------------------------------- */

/* buffer holds LscFirmwareVersionBufferSize bytes. 0 or LscResultCommFailed. */
VYNHW_API int32_t LSCHwFWGetFirmwareVersion(char* buffer);
/* 0 when the engine acknowledged every block and the end of transmission;
 * LscResultNoServiceResult otherwise (the engine is still brought up again
 * after a transfer that ran to its end). */
VYNHW_API int32_t LSCHwFWDownloadFirmware(const uint8_t* image, uint32_t size);

/* ---- Service functions ------------------------------------------------- */

/* mode: bits 0-3 test kind (2), bits 8-11 selector 1..8. 0 or
 * LscResultInvalidSelector. */
VYNHW_API int32_t LSCHwScanTest(uint32_t mode, int32_t count, ScanTestResult* results);
VYNHW_API int32_t LSCHwLaserCalibrationOn(void);
VYNHW_API int32_t LSCHwLaserCalibrationOff(void);
/* 0 with the record filled, or LscResultNoServiceResult with the record
 * untouched. A result is one whole packet of 8 bytes or more (length byte L,
 * L + 2 bytes with the checksum) whose checksum matches; its opcode is not
 * examined. The twelve values are its bytes 5 to 28, high byte first; a word
 * or half word beyond its data bytes (5 to L - 1) is 0, so a packet shorter
 * than 31 bytes gives 0 where its checksum lies and beyond. */
VYNHW_API int32_t LSCHwGetCalibResult(CalibResult* result);
VYNHW_API int32_t LSCHwFocusStart(uint32_t position);
/* Returns the focus status: 1 while a focus move is pending, else 0. */
VYNHW_API int32_t LSCHwReadFocusSstatus(void);
/* 0 when the EEPROM model flag is set, else LscResultEepromFailed. */
VYNHW_API int32_t LSCHwCheckEepromModel(void);
/* buffer holds LscEepromSwingParamSize bytes. 0 or LscResultEepromFailed. */
VYNHW_API int32_t LSCHwGetEepromSwingParam(uint8_t* buffer);

/* ---- Indicators -------------------------------------------------------- */

/* Returns 0 in every case. */
VYNHW_API int32_t LSCHwBuzzer(int32_t pattern);
VYNHW_API int32_t LSCHwLED(int32_t led);
VYNHW_API int32_t LSCHwVibrator(int32_t on);

/* ---- Event log and suspend marker -------------------------------------- */

/* 0, or LscResultNotMapped while the event log window is not mapped. */
VYNHW_API int32_t LSCHwWriteLog(uint32_t code, uint32_t arg1, uint32_t arg2, uint32_t arg3,
                                uint32_t arg4, uint32_t arg5, uint32_t arg6, uint32_t arg7);
/* Slot 0 is the header; its first word is the slot written last. 0, or
 * LscResultNotMapped (window not mapped, or a slot outside 0..255) with the
 * outputs untouched. */
VYNHW_API int32_t LSCHwReadLog(int32_t slot, uint32_t* word0, uint32_t* word1, uint32_t* word2,
                               uint32_t* word3, uint32_t* word4, uint32_t* word5, uint32_t* word6,
                               uint32_t* word7);
/* Returns 1 while the platform marks a suspend sequence, else 0. */
VYNHW_API int32_t InSuspendSequence(void);

/* ---- Serial port ------------------------------------------------------- */

VYNHW_API int32_t LSCHwOpenSerialPort(void);
VYNHW_API int32_t LSCHwCloseSerialPort(void);
/* Raw pass-through: sends the bytes as they are under the RTS/CTS handshake
 * and receives one length-prefixed packet into reply, which must hold
 * LscCommandReplyBufferSize bytes. 0 or LscResultCommFailed; a null pointer
 * or a length below 0 is refused with nothing sent, and a reply longer than
 * the buffer is refused with the buffer untouched. Any length of 0 or more
 * is sent; RTS is held for the transfer time of the whole length. */
VYNHW_API int32_t LSCHwSendReceiveCommandData(const uint8_t* command, int32_t length,
                                              uint8_t* reply, int32_t* reply_length);
/* Discards what the serial port received and has not read. 0. */
VYNHW_API int32_t LSCHwLaserOn(void);
VYNHW_API int32_t LSCHwLaserOff(void);
/* 0 off, 1 log file, 2 debugger output; other values are kept and log nowhere. */
VYNHW_API int32_t LSCHwSetPortLog(int32_t mode);
VYNHW_API int32_t LSCHwGetPortLog(int32_t* mode);

/* ---- Settings and queries (any state) ---------------------------------- */

/* Values 0..65535 each, sent to the engine at the next parameter upload. */
VYNHW_API int32_t LSCHwSetSwing(int32_t mode, int32_t value1, int32_t value2, int32_t value3,
                                int32_t value4);
VYNHW_API int32_t LSCHwGetSwing(int32_t* mode, int32_t* value1, int32_t* value2, int32_t* value3,
                                int32_t* value4);
VYNHW_API int32_t LSCHwGetModuleInfo(LscModuleInfo* info);
/* buffer holds LscProductNameSize bytes. */
VYNHW_API int32_t LSCHwGetProductName(char* buffer);
/* buffer holds 10 wide characters. */
VYNHW_API int32_t LSCHwGetSystemSettingsPath(VynWideChar* buffer);
/* 0, or LscResultNotInTable for anything but a single listed key bit. */
VYNHW_API int32_t LSCHwGetVirtualKey(uint32_t key, int32_t* virtual_key);
VYNHW_API int32_t LSCHwGetPlatform(int32_t* platform);
/* buffer holds 23 wide characters; written only when keys hold the three
 * trigger bits 0x001, 0x002 and 0x100. */
VYNHW_API int32_t LSCHwGetKeyQuickEventName(uint32_t keys, VynWideChar* buffer);
VYNHW_API int32_t LSCHwGetNeedEarlyLed(int32_t* need);

/* ---- Exports that do nothing ------------------------------------------- */
/* These accept whatever arguments the caller passes, touch nothing and return
 * 0. Their parameter lists are not fixed, so a C caller may pass any
 * arguments: before C23 they are declared without a prototype (the
 * declaration alone is exempt from -Wstrict-prototypes), from C23 on, where
 * "()" means no parameters, with "(...)". In C++ they take no arguments; a
 * C++ caller that passes some calls them through a function pointer of its
 * own type, as a caller that looks them up by name does anyway. */
#if defined(__cplusplus)
#define VYNHW_ANY_ARGUMENTS
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ > 201710L &&                     \
    (__STDC_VERSION__ >= 202311L || (defined(__clang__) && __clang_major__ >= 16) || \
     (!defined(__clang__) && defined(__GNUC__) && __GNUC__ >= 13))
#define VYNHW_ANY_ARGUMENTS ...
#else
#define VYNHW_ANY_ARGUMENTS
#define VYNHW_UNPROTOTYPED
#endif

#if defined(VYNHW_UNPROTOTYPED) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstrict-prototypes"
#endif
VYNHW_API int32_t LSCHwLaserResumeOn(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwLaserResumeOff(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetGainControl(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetGainControlStatus(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetScanTestMode(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetScanTestMode(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetLastDecodeInfo(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwPowerUpModule(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwPowerDownModule(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwResetModule(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwFWDownloadDriver(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetBarData(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetIntFact(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetBlink(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetBlink(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetTimingCount(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetPulseCount(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetMarginCheck(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetMarginCheck(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetNoiseCancel(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetNoiseCancel(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetBarRecControl(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetBarRecControl(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetBarRecInfo(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetGainControl(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetSignalStatus(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LCUHwSetFilter(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LCUHwGetFilter(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetScanTestData(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwClearScanTestData(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetDecLogArea(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetShutterSpeed(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetShutterSpeed(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwGetIllumination(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwSetIllumination(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwIndicator(VYNHW_ANY_ARGUMENTS);
VYNHW_API int32_t LSCHwDeviceMutex(VYNHW_ANY_ARGUMENTS);
#if defined(VYNHW_UNPROTOTYPED) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef VYNHW_UNPROTOTYPED
#undef VYNHW_ANY_ARGUMENTS

#ifdef __cplusplus
}
#endif

#endif /* VYNHW_H */

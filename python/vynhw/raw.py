"""The raw layer: the library's 84 exports and the records of ``VynHw.h`` in ctypes.

Every export is declared with its argument and result types as the header
gives them, and every record crossing the boundary is a
:class:`ctypes.Structure` with the header's layout (a test compares sizes and
offsets with the C compiler's). Nothing here adds behaviour: a call is the
export itself, with the header's contract (valid pointers, buffers as large as
stated, :func:`LSCHwInit` first).

Exports are reached as attributes of this module once the library is loaded
(``vynhw.raw.LSCHwGetDefaultSettings(ctypes.byref(record))``), or through
:func:`load`, which returns the ``ctypes.CDLL`` with every prototype set.
"""

from __future__ import annotations

import ctypes
from ctypes import POINTER, c_char, c_int32, c_uint8, c_uint16, c_uint32
from typing import Any, Dict, List, Sequence, Tuple, Type

from . import _loader

# ---- Result codes -----------------------------------------------------------

LscResultSuccess = 0
LscResultNotMapped = 1
LscResultNoServiceResult = 2
LscResultEepromFailed = 8
LscResultPowerCycled = 9
LscResultNotInTable = 101
LscResultCommFailed = 106
LscResultInvalidSelector = -2

NotFoundValue = -63728
LscAddon5Flag = 0x2000
LscAddon2Flag = 0x4000

LscSlotCount = 32
LscEnabledSlotCount = 17
LscModuleInfoKind = 2

LscConfigurationSize = 252
LscCustomizeSize = 1152
LscAvailableSelectSize = 2912
LscEepromSwingParamSize = 64
LscProductNameSize = 8
LscFirmwareVersionBufferSize = 129
LscDecodeBufferSize = 245
LscCommandReplyBufferSize = 256

#: Wide characters on the boundary are UTF-16 code units.
VynWideChar = c_uint16

# ---- Records ----------------------------------------------------------------


class LscSymbologySlot(ctypes.Structure):
    """One symbology slot of the configuration, 6 bytes."""

    _fields_ = [
        ("Reserved", c_uint8),
        ("MinLength", c_uint8),
        ("MaxLength", c_uint8),
        ("Option", c_uint8),
        ("CheckVerify", c_uint8),
        ("CheckTransmit", c_uint8),
    ]


class LscConfiguration(ctypes.Structure):
    """The reader configuration, 252 bytes, little-endian."""

    _fields_ = [
        ("EnableFlags", c_uint32),
        ("Slot", LscSymbologySlot * LscSlotCount),
        ("ReadMode", c_uint8),
        ("Unused197", c_uint8 * 6),
        ("EngineOptions", c_uint8),
        ("DecodeLevel", c_int32),
        ("Unused208", c_uint32 * 7),
        ("SwingEnable", c_uint32),
        ("Unused240", c_uint32 * 3),
    ]


class LscCustomize(ctypes.Structure):
    """The customize record, 1152 bytes; the library reads three fields."""

    _fields_ = [
        ("Unused0", c_uint8 * 1032),
        ("CustomSelect", c_uint32),
        ("CustomBits", c_uint16 * 8),
        ("Unused1052", c_uint8 * 16),
        ("CustomFlag", c_uint16),
        ("Unused1070", c_uint8 * 82),
    ]


class ScanTestResult(ctypes.Structure):
    """One scan-test read, 32 bytes."""

    _fields_ = [
        ("Decoded", c_uint16),
        ("TailByte", c_uint16),
        ("Symbology", c_uint16),
        ("DataLength", c_uint16),
        ("Data", c_uint8 * 24),
    ]


class CalibResult(ctypes.Structure):
    """A laser calibration result: twelve values 0..65535."""

    _fields_ = [("Word", c_uint32 * 12)]


class LscModuleInfo(ctypes.Structure):
    """Module information: the revision text in the first 64 bytes, the kind word at 396."""

    _fields_ = [
        ("Revision", c_char * 64),
        ("CallerOwned", c_uint8 * 332),
        ("InfoKind", c_uint32),
    ]


#: Every record of the header, by its C name (the layout test walks these).
RECORDS: Dict[str, Type[ctypes.Structure]] = {
    "LscSymbologySlot": LscSymbologySlot,
    "LscConfiguration": LscConfiguration,
    "LscCustomize": LscCustomize,
    "ScanTestResult": ScanTestResult,
    "CalibResult": CalibResult,
    "LscModuleInfo": LscModuleInfo,
}

# ---- Exports ----------------------------------------------------------------

_i32p = POINTER(c_int32)
_u32p = POINTER(c_uint32)
_u8p = POINTER(c_uint8)

# The exports that do nothing take whatever the caller passes: no argument
# types are fixed, so ctypes passes any arguments through as C would.
_ANY_ARGUMENTS: Tuple[str, ...] = (
    "LSCHwLaserResumeOn", "LSCHwLaserResumeOff", "LSCHwGetGainControl",
    "LSCHwGetGainControlStatus", "LSCHwSetScanTestMode", "LSCHwGetScanTestMode",
    "LSCHwGetLastDecodeInfo", "LSCHwPowerUpModule", "LSCHwPowerDownModule", "LSCHwResetModule",
    "LSCHwFWDownloadDriver", "LSCHwGetBarData", "LSCHwGetIntFact", "LSCHwSetBlink",
    "LSCHwGetBlink", "LSCHwGetTimingCount", "LSCHwGetPulseCount", "LSCHwGetMarginCheck",
    "LSCHwSetMarginCheck", "LSCHwSetNoiseCancel", "LSCHwGetNoiseCancel", "LSCHwSetBarRecControl",
    "LSCHwGetBarRecControl", "LSCHwGetBarRecInfo", "LSCHwSetGainControl", "LSCHwGetSignalStatus",
    "LCUHwSetFilter", "LCUHwGetFilter", "LSCHwGetScanTestData", "LSCHwClearScanTestData",
    "LSCHwGetDecLogArea", "LSCHwGetShutterSpeed", "LSCHwSetShutterSpeed", "LSCHwGetIllumination",
    "LSCHwSetIllumination", "LSCHwIndicator", "LSCHwDeviceMutex",
)

#: name -> argument types (``None``: any arguments). Every export returns int32_t.
PROTOTYPES: Dict[str, Any] = {
    # Life cycle
    "LSCHwInit": [],
    "LSCHwDeinit": [],
    "LSCHwPowerUp": [],
    "LSCHwPowerDown": [],
    # Reading
    "LSCHwStartScan": [],
    "LSCHwStopScan": [],
    "LSCHwGetDecodeResult": [_u8p, POINTER(c_uint16), _u32p],
    # Configuration
    "LSCHwSetConfiguration": [POINTER(LscConfiguration)],
    "LSCHwSetCustomize": [POINTER(LscCustomize)],
    "LSCHwSetReadTwiceMode": [c_int32],
    "LSCHwGetReadTwiceMode": [_i32p],
    # Capability tables
    "LSCHwGetDefaultSettings": [POINTER(LscConfiguration)],
    "LSCHwGetAvailableDigit": [POINTER(LscConfiguration)],
    "LSCHwGetAvailableSelect": [_u8p],
    "LSCHwCheckSupportAPI": [c_int32, _i32p],
    # Engine firmware
    "LSCHwFWGetFirmwareVersion": [POINTER(c_char)],
    "LSCHwFWDownloadFirmware": [_u8p, c_uint32],
    # Service functions
    "LSCHwScanTest": [c_uint32, c_int32, POINTER(ScanTestResult)],
    "LSCHwLaserCalibrationOn": [],
    "LSCHwLaserCalibrationOff": [],
    "LSCHwGetCalibResult": [POINTER(CalibResult)],
    "LSCHwFocusStart": [c_uint32],
    "LSCHwReadFocusSstatus": [],
    "LSCHwCheckEepromModel": [],
    "LSCHwGetEepromSwingParam": [_u8p],
    # Indicators
    "LSCHwBuzzer": [c_int32],
    "LSCHwLED": [c_int32],
    "LSCHwVibrator": [c_int32],
    # Event log and suspend marker
    "LSCHwWriteLog": [c_uint32] * 8,
    "LSCHwReadLog": [c_int32] + [_u32p] * 8,
    "InSuspendSequence": [],
    # Serial port
    "LSCHwOpenSerialPort": [],
    "LSCHwCloseSerialPort": [],
    "LSCHwSendReceiveCommandData": [_u8p, c_int32, _u8p, _i32p],
    "LSCHwLaserOn": [],
    "LSCHwLaserOff": [],
    "LSCHwSetPortLog": [c_int32],
    "LSCHwGetPortLog": [_i32p],
    # Settings and queries
    "LSCHwSetSwing": [c_int32] * 5,
    "LSCHwGetSwing": [_i32p] * 5,
    "LSCHwGetModuleInfo": [POINTER(LscModuleInfo)],
    "LSCHwGetProductName": [POINTER(c_char)],
    "LSCHwGetSystemSettingsPath": [POINTER(VynWideChar)],
    "LSCHwGetVirtualKey": [c_uint32, _i32p],
    "LSCHwGetPlatform": [_i32p],
    "LSCHwGetKeyQuickEventName": [c_uint32, POINTER(VynWideChar)],
    "LSCHwGetNeedEarlyLed": [_i32p],
}
PROTOTYPES.update({name: None for name in _ANY_ARGUMENTS})

#: The export names, in the byte-wise order that gives their ordinals.
EXPORTS: List[str] = sorted(PROTOTYPES)


def _declare(handle: ctypes.CDLL) -> None:
    for name, argtypes in PROTOTYPES.items():
        function = getattr(handle, name)
        function.restype = c_int32
        if argtypes is not None:
            function.argtypes = argtypes


_declared = False


def load() -> ctypes.CDLL:
    """The loaded library with the prototype of every export set."""
    global _declared
    handle = _loader.load().handle
    if not _declared:
        _declare(handle)
        _declared = True
    return handle


def __getattr__(name: str) -> Any:
    if name in PROTOTYPES:
        return getattr(load(), name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def byte_array(data: Sequence[int]) -> "ctypes.Array[c_uint8]":
    """A ctypes uint8_t array holding a copy of the bytes (for const uint8_t* inputs)."""
    raw = bytes(data)
    return (c_uint8 * len(raw)).from_buffer_copy(raw)

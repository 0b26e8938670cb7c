"""The exceptions of the package and the library's meaning of each result code."""

from __future__ import annotations

from typing import Dict, Optional

from . import raw

#: What each result code means, in the library's words (include/VynHw.h).
RESULT_MEANINGS: Dict[int, str] = {
    raw.LscResultSuccess: "success",
    raw.LscResultNotMapped: (
        "hardware windows not mapped at start-up, or the event log window not mapped"
    ),
    raw.LscResultNoServiceResult: (
        "a service operation produced no result (firmware download, calibration)"
    ),
    raw.LscResultEepromFailed: "EEPROM data not available, or the model check failed",
    raw.LscResultPowerCycled: "the engine was power-cycled after an invalid interrupt",
    raw.LscResultNotInTable: "the identifier passed in is not in the driver's table",
    raw.LscResultCommFailed: "engine communication failed, or the decoded data was rejected",
    raw.LscResultInvalidSelector: "the scan-test mode word was refused",
}


def meaning(code: int) -> str:
    """The library's meaning of a result code ("unknown result code" for any other)."""
    return RESULT_MEANINGS.get(code, "unknown result code")


class VynHwError(Exception):
    """An export returned a failing result.

    ``code`` is the result, ``export`` the export that returned it; the message
    gives the library's meaning of the code and, where the package knows more
    (a read that was rejected rather than not delivered), what happened.
    """

    def __init__(self, export: str, code: int, detail: Optional[str] = None) -> None:
        self.export = export
        self.code = code
        self.detail = detail
        text = f"{export} returned {code}: {meaning(code)}"
        if detail:
            text += f" ({detail})"
        super().__init__(text)


class ReadRejected(VynHwError):
    """A barcode was received but the library rejected it (check character, disabled variant)."""


class EnginePowerCycled(VynHwError):
    """The engine sent its invalid-interrupt packet; the library power-cycled it."""


class LibraryInUseError(RuntimeError):
    """The library is one instance per process and this process already uses it otherwise.

    The library reads its settings once, when a process first uses it, and keeps
    one state block for the life of the process: a second terminal, or other
    settings, need a process of their own (the pytest plugin gives every test
    that uses a terminal one).
    """


class NotStartedError(RuntimeError):
    """An operation that needs ``LSCHwInit`` was called outside ``with Library() as lib:``."""


def check(export: str, code: int, detail: Optional[str] = None) -> None:
    """Raises :class:`VynHwError` unless ``code`` is 0."""
    if code != raw.LscResultSuccess:
        raise VynHwError(export, code, detail)

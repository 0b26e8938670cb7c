"""What the Pythonic layer hands back: barcodes, scan-test reads, event records, EEPROM contents."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, Optional, Tuple

from . import raw

# The caller codes whose symbology family has a name, as `vynhw read` names them.
_FAMILY_NAMES: Dict[int, str] = {
    2: "UPC/EAN",
    3: "UPC/EAN",
    5: "UPC/EAN",
    7: "UPC/EAN",
    8: "Code 39",
    9: "Codabar",
    13: "Code 128",
    15: "GS1-128",
    23: "Code 128",
}


def family_name(symbology: int) -> Optional[str]:
    """The family name of a caller symbology code, with its add-on, or None when it has none.

    ``family_name(0x4003)`` is ``"UPC/EAN + 2-char add-on"``.
    """
    base = symbology & ~(raw.LscAddon5Flag | raw.LscAddon2Flag)
    name = _FAMILY_NAMES.get(base)
    if name is None:
        return None
    if symbology & raw.LscAddon2Flag:
        name += " + 2-char add-on"
    if symbology & raw.LscAddon5Flag:
        name += " + 5-char add-on"
    return name


def symbology_name(symbology: int) -> str:
    """A name for any caller symbology code: its family, or ``"code N"``."""
    return family_name(symbology) or f"code {symbology}"


@dataclass(frozen=True)
class Barcode:
    """One barcode as the library delivered it."""

    #: The caller symbology code (base code, with 0x2000 or 0x4000 for an add-on).
    symbology: int
    #: The data bytes as the caller receives them, after the library's editing.
    data: bytes

    @property
    def symbology_name(self) -> str:
        """``"Code 39"``, ``"UPC/EAN + 2-char add-on"``, or ``"code 10"`` for an unnamed family."""
        return symbology_name(self.symbology)

    @property
    def text(self) -> str:
        """The data as text, one character per byte (Latin-1), so no byte is lost."""
        return self.data.decode("latin-1")

    def __str__(self) -> str:
        return f"{self.symbology_name}: {self.text!r}"


@dataclass(frozen=True)
class ScanTestRead:
    """One read of a scan test."""

    #: A barcode was read (False for a no-read, or a code without a caller code).
    decoded: bool
    #: The packet's trailing byte.
    tail_byte: int
    #: The caller symbology code (0 for a no-read).
    symbology: int
    #: The data length the packet gave; may exceed the 24 bytes of ``data``.
    length: int
    #: The first min(length, 24) data bytes.
    data: bytes

    @property
    def symbology_name(self) -> str:
        """The symbology's name (see :func:`symbology_name`)."""
        return symbology_name(self.symbology)


# The event codes the library writes, with the names `vynhw log` gives them.
EVENT_NAMES: Dict[int, str] = {
    4111: "init-begin",
    4112: "init-end",
    4133: "eeprom-swing-begin",
    4134: "eeprom-swing-result",
    4139: "power-on-begin",
    4140: "power-on-end",
    4141: "power-off-begin",
    4142: "power-off-end",
    4143: "trigger-on",
    4145: "trigger-off",
    4147: "negotiate-begin",
    4148: "negotiate-end",
    4149: "upload-begin",
    4150: "upload-step",
    4152: "decode-reception",
    4153: "revision-begin",
    4154: "revision-end",
    4155: "download-begin",
    4156: "download-step",
}


@dataclass(frozen=True)
class EventRecord:
    """One record of the event ring."""

    #: The slot it lies in (1 to 255).
    slot: int
    #: The event code (4111 to 4156 for the library's own).
    code: int
    #: Arguments 1 to 7; argument 2 is the sub-code for most of the library's codes.
    args: Tuple[int, int, int, int, int, int, int]

    @property
    def name(self) -> Optional[str]:
        """The event's name (``"power-on-begin"``), or None for a code the library does not write."""
        return EVENT_NAMES.get(self.code)

    @property
    def sub(self) -> int:
        """Argument 2, the sub-code of most of the library's events."""
        return self.args[1]


@dataclass(frozen=True)
class Eeprom:
    """The EEPROM-held swing parameters and model flag."""

    #: The 64-byte swing parameter block.
    swing: bytes
    #: Whether the model flag is set (False also when it could not be read).
    model_flag: bool

    @property
    def swing_words(self) -> Tuple[int, ...]:
        """The block as sixteen little-endian 32-bit words."""
        return tuple(int.from_bytes(self.swing[i:i + 4], "little") for i in range(0, 64, 4))


@dataclass(frozen=True)
class Swing:
    """The swing setting sent with the next parameter upload."""

    mode: int
    values: Tuple[int, int, int, int]

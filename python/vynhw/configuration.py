"""The reader configuration (``LscConfiguration``) as a Python object.

:class:`Configuration` has one field per field of the C record, in snake case
and in the record's order (the unused runs too, so that a record read from the
library goes back byte for byte), and the symbology slots as
:class:`SymbologySlot` objects, reachable by number (``slots[9]``) or, for the
slots whose family has a name, by that name (``code128``).

It also reads the configuration files of ``vynhw read --config``
(``docs/configuration-file.md``): :meth:`Configuration.apply_text` and
:meth:`Configuration.apply_file` apply such a file's changes.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field, fields
from pathlib import Path
from typing import Dict, Iterable, List, Tuple, Union

from . import _lineformat, raw

#: The slots whose symbology family has a name.
SLOT_NAMES: Dict[str, int] = {
    "code39": 0,
    "codabar": 1,
    "upc_ean_addon": 2,
    "upc_ean": 3,
    "upc_ean7_addon": 4,
    "upc_ean7": 5,
    "code128": 9,
}

SlotId = Union[int, str]

_ALL_ENABLE_FLAGS = (1 << raw.LscEnabledSlotCount) - 1


def slot_number(slot: SlotId) -> int:
    """The number of a slot given by number, by name (``"code39"``) or as ``"slot.N"``."""
    if isinstance(slot, int):
        number = slot
    else:
        folded = slot.strip().lower()
        if folded in SLOT_NAMES:
            return SLOT_NAMES[folded]
        match = re.fullmatch(r"slot\.(\d+|0x[0-9a-f]+)", folded)
        if not match:
            raise ValueError(f"unknown slot '{slot}' (slot.0 to slot.31, or a name)")
        number = int(match.group(1), 0)
    if not 0 <= number < raw.LscSlotCount:
        raise ValueError(f"unknown slot '{slot}' (slot.0 to slot.31, or a name)")
    return number


def _check_range(name: str, value: int, lowest: int, highest: int) -> None:
    if not isinstance(value, int) or not lowest <= value <= highest:
        raise ValueError(f"{name}: {value!r} is outside {lowest}..{highest}")


@dataclass
class SymbologySlot:
    """One symbology slot (``LscSymbologySlot``), six bytes."""

    reserved: int = 0
    min_length: int = 0
    max_length: int = 0
    option: int = 0
    check_verify: int = 0
    check_transmit: int = 0

    def _to_record(self, record: raw.LscSymbologySlot, where: str) -> None:
        for f, c_name in zip(fields(self), _SLOT_C_NAMES):
            value = getattr(self, f.name)
            _check_range(f"{where}.{f.name}", value, 0, 0xFF)
            setattr(record, c_name, value)

    @classmethod
    def _from_record(cls, record: raw.LscSymbologySlot) -> "SymbologySlot":
        return cls(*(getattr(record, c_name) for c_name in _SLOT_C_NAMES))


_SLOT_C_NAMES = ("Reserved", "MinLength", "MaxLength", "Option", "CheckVerify", "CheckTransmit")


def _default_slots() -> List[SymbologySlot]:
    return [SymbologySlot() for _ in range(raw.LscSlotCount)]


# Python field -> (C field, lowest, highest) for the record's numbers.
_NUMBER_FIELDS: Dict[str, Tuple[str, int, int]] = {
    "enable_flags": ("EnableFlags", 0, 0xFFFFFFFF),
    "read_mode": ("ReadMode", 0, 0xFF),
    "engine_options": ("EngineOptions", 0, 0xFF),
    "decode_level": ("DecodeLevel", -(1 << 31), (1 << 31) - 1),
    "swing_enable": ("SwingEnable", 0, 0xFFFFFFFF),
}
# Python field -> (C field, element count, element highest) for the unused runs.
_UNUSED_FIELDS: Dict[str, Tuple[str, int, int]] = {
    "unused197": ("Unused197", 6, 0xFF),
    "unused208": ("Unused208", 7, 0xFFFFFFFF),
    "unused240": ("Unused240", 3, 0xFFFFFFFF),
}


@dataclass
class Configuration:
    """The reader configuration (``LscConfiguration``, 252 bytes).

    An all-zero record (every slot off) is what ``Configuration()`` gives;
    ``Library.default_configuration()`` gives the library's default.
    ``bytes(configuration)`` is the C record.
    """

    #: Bit k switches slot k on (k = 0..16).
    enable_flags: int = 0
    #: The 32 symbology slots (17 to 31 are carried but not read).
    slots: List[SymbologySlot] = field(default_factory=_default_slots)
    #: 4 forces engine parameter 0x89 to 0 whatever the read-twice mode.
    read_mode: int = 0
    unused197: Tuple[int, ...] = (0,) * 6
    #: Bits 0, 1-2, 3 and 5 are read.
    engine_options: int = 0
    #: Level 1..9, signed.
    decode_level: int = 0
    unused208: Tuple[int, ...] = (0,) * 7
    #: Nonzero switches the swing setting on.
    swing_enable: int = 0
    unused240: Tuple[int, ...] = (0,) * 3

    # ---- The C record ----

    def to_record(self) -> raw.LscConfiguration:
        """The C record; ValueError when a field does not fit its width."""
        record = raw.LscConfiguration()
        if len(self.slots) != raw.LscSlotCount:
            raise ValueError(f"slots: {len(self.slots)} slots, not {raw.LscSlotCount}")
        for name, (c_name, lowest, highest) in _NUMBER_FIELDS.items():
            value = getattr(self, name)
            _check_range(name, value, lowest, highest)
            setattr(record, c_name, value)
        for name, (c_name, count, highest) in _UNUSED_FIELDS.items():
            values = tuple(getattr(self, name))
            if len(values) != count:
                raise ValueError(f"{name}: {len(values)} values, not {count}")
            for i, value in enumerate(values):
                _check_range(f"{name}[{i}]", value, 0, highest)
                getattr(record, c_name)[i] = value
        for k, slot in enumerate(self.slots):
            slot._to_record(record.Slot[k], f"slot.{k}")
        return record

    @classmethod
    def from_record(cls, record: raw.LscConfiguration) -> "Configuration":
        """The configuration a C record holds."""
        numbers = {name: getattr(record, c_name) for name, (c_name, _, _) in _NUMBER_FIELDS.items()}
        unused = {name: tuple(getattr(record, c_name)) for name, (c_name, _, _) in _UNUSED_FIELDS.items()}
        slots = [SymbologySlot._from_record(record.Slot[k]) for k in range(raw.LscSlotCount)]
        return cls(slots=slots, **numbers, **unused)

    def to_bytes(self) -> bytes:
        """The 252 bytes of the C record."""
        return bytes(self.to_record())

    __bytes__ = to_bytes

    @classmethod
    def from_bytes(cls, data: bytes) -> "Configuration":
        """The configuration held in 252 record bytes."""
        if len(data) != raw.LscConfigurationSize:
            raise ValueError(f"a configuration record is {raw.LscConfigurationSize} bytes, not {len(data)}")
        return cls.from_record(raw.LscConfiguration.from_buffer_copy(data))

    def copy(self) -> "Configuration":
        """An independent copy."""
        return Configuration.from_bytes(self.to_bytes())

    # ---- Slots by name ----

    def slot(self, slot: SlotId) -> SymbologySlot:
        """A slot by number or name (``config.slot("code39")`` is ``config.slots[0]``)."""
        return self.slots[slot_number(slot)]

    def enabled(self, slot: SlotId) -> bool:
        """Whether the slot's enable bit is set."""
        return bool(self.enable_flags >> _enable_bit(slot) & 1)

    def enable(self, *slots: SlotId) -> None:
        """Sets the enable bits of the slots (0 to 16)."""
        for slot in slots:
            self.enable_flags |= 1 << _enable_bit(slot)

    def disable(self, *slots: SlotId) -> None:
        """Clears the enable bits of the slots (0 to 16)."""
        for slot in slots:
            self.enable_flags &= ~(1 << _enable_bit(slot)) & 0xFFFFFFFF

    code39 = property(lambda self: self.slots[0], doc="Slot 0, Code 39 (caller code 8).")
    codabar = property(lambda self: self.slots[1], doc="Slot 1, Codabar (caller code 9).")
    upc_ean_addon = property(lambda self: self.slots[2], doc="Slot 2, UPC/EAN with an add-on.")
    upc_ean = property(lambda self: self.slots[3], doc="Slot 3, UPC/EAN (caller codes 1 to 5).")
    upc_ean7_addon = property(lambda self: self.slots[4], doc="Slot 4, code 7 with an add-on.")
    upc_ean7 = property(lambda self: self.slots[5], doc="Slot 5, UPC/EAN code 7.")
    code128 = property(lambda self: self.slots[9], doc="Slot 9, Code 128 and GS1-128.")

    # ---- Configuration files ----

    def apply_text(self, text: str, origin: str = "") -> None:
        """Applies the changes a configuration file's text makes, line by line.

        Raises ValueError listing every line that is wrong ("ORIGIN:LINE: ..."),
        as ``vynhw read --config`` does; nothing is applied then.
        """
        changed = self.copy()
        errors = []
        for line in _lineformat.read_lines(text):
            place = f"{origin}:{line.number}" if origin else f"line {line.number}"
            try:
                if line.problem:
                    raise ValueError(line.problem)
                if line.key is None:
                    raise ValueError("a configuration file has no sections")
                changed._apply_line(line.key.lower(), line.value)
            except ValueError as error:
                errors.append(f"{place}: {error}")
        if errors:
            raise ValueError("\n".join(errors))
        self.__dict__.update(changed.__dict__)

    def apply_file(self, path: Union[str, Path]) -> None:
        """Applies a configuration file (a regular file of at most 1 MiB)."""
        text = _lineformat.read_file(Path(path))
        if text is None:
            raise ValueError(f"{path}: cannot read (a regular file of at most 1 MiB)")
        self.apply_text(text, str(path))

    def _apply_line(self, key: str, value: str) -> None:
        if key in ("enable", "disable"):
            flags = _parse_slot_list(key, value)
            self.enable_flags = flags if key == "enable" else self.enable_flags & ~flags
            return
        if key in _NUMBER_FIELDS and key != "enable_flags":
            _, lowest, highest = _NUMBER_FIELDS[key]
            setattr(self, key, _parse_number(key, value, lowest, highest))
            return
        slot, dot, name = key.rpartition(".")
        if dot and name in _SLOT_FIELD_NAMES:
            try:
                number = slot_number(slot)
            except ValueError as error:
                raise ValueError(f"{key}: {error}") from None
            setattr(self.slots[number], name, _parse_number(key, value, 0, 0xFF))
            return
        raise ValueError(f"unknown key '{key}'")


_SLOT_FIELD_NAMES = ("min_length", "max_length", "option", "check_verify", "check_transmit")


def _enable_bit(slot: SlotId) -> int:
    number = slot_number(slot)
    if number >= raw.LscEnabledSlotCount:
        raise ValueError(f"slot.{number} has no enable bit (only slot.0 to slot.16)")
    return number


def _parse_number(key: str, text: str, lowest: int, highest: int) -> int:
    match = re.fullmatch(r"(-?)(0[xX][0-9a-fA-F]+|[0-9]+)", text)
    if not match:
        raise ValueError(f"{key}: expected a number, not '{text}'")
    number = int(match.group(2), 0) * (-1 if match.group(1) else 1)
    if not lowest <= number <= highest:
        raise ValueError(f"{key}: {text} is outside {lowest}..{highest}")
    return number


def _parse_slot_list(key: str, text: str) -> int:
    folded = text.strip().lower()
    if folded == "all":
        return _ALL_ENABLE_FLAGS
    if folded == "none":
        return 0
    flags = 0
    for item in text.split(","):
        if not item.strip():
            raise ValueError(f"{key}: an empty item in the list")
        try:
            flags |= 1 << _enable_bit(item)
        except ValueError as error:
            raise ValueError(f"{key}: {error}") from None
    return flags


@dataclass
class Customize:
    """The customize record (``LscCustomize``, 1152 bytes); the library reads three fields.

    ``data`` holds the whole record; the three properties read and write their bytes in it.
    """

    data: bytearray = field(default_factory=lambda: bytearray(raw.LscCustomizeSize), repr=False)

    def _record(self) -> raw.LscCustomize:
        if len(self.data) != raw.LscCustomizeSize:
            raise ValueError(f"a customize record is {raw.LscCustomizeSize} bytes, not {len(self.data)}")
        return raw.LscCustomize.from_buffer(self.data)

    @property
    def custom_select(self) -> int:
        """``CustomSelect`` (1 to 4 choose the second byte of special command 0x04)."""
        return int(self._record().CustomSelect)

    @custom_select.setter
    def custom_select(self, value: int) -> None:
        _check_range("custom_select", value, 0, 0xFFFFFFFF)
        self._record().CustomSelect = value

    @property
    def custom_bits(self) -> Tuple[int, ...]:
        """``CustomBits``: eight 16-bit values; a nonzero one sets its bit of command 0x19."""
        return tuple(self._record().CustomBits)

    @custom_bits.setter
    def custom_bits(self, values: Iterable[int]) -> None:
        values = tuple(values)
        if len(values) != 8:
            raise ValueError(f"custom_bits: {len(values)} values, not 8")
        # Every value checked before any is written: a refused set leaves the record as it was.
        for i, value in enumerate(values):
            _check_range(f"custom_bits[{i}]", value, 0, 0xFFFF)
        self._record().CustomBits[:] = values

    @property
    def custom_flag(self) -> int:
        """``CustomFlag``: nonzero adds 0x08 to the first byte of command 0x19."""
        return int(self._record().CustomFlag)

    @custom_flag.setter
    def custom_flag(self, value: int) -> None:
        _check_range("custom_flag", value, 0, 0xFFFF)
        self._record().CustomFlag = value

    def to_bytes(self) -> bytes:
        """The 1152 bytes of the C record."""
        return bytes(self.data)

    __bytes__ = to_bytes

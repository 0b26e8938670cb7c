"""The simulated terminal from Python.

A :class:`Terminal` is a scenario (the engine, its barcodes and faults, the
terminal, the EEPROM, ...) written as a scenario file (``docs/scenario.md``)
into a folder of its own, with a settings file that names it. Its
:meth:`Terminal.library` is a :class:`vynhw.Library` on those settings. The
library then runs on the simulated terminal in virtual time, as the C tests
do: a silent engine's time-outs, a firmware download's waits, every wait of
the library jumps the virtual clock and costs no real time.

What a process can do: the library is one instance per process and reads its
settings once, when the process first uses it. So a process runs one terminal
(it may start and stop its library on it again and again); a second terminal
needs a process of its own. A test suite gets a fresh terminal per test from
the pytest plugin (:mod:`vynhw.pytest_plugin`), which runs every test that
uses the ``vynhw_terminal`` fixture in a process of its own.

The terminal's debugger output is echoed on standard error (``[terminal]
echo_debug = yes``), as the host backend prints it by default; that is also
where :meth:`vynhw.Library.flash` reads the download's progress from.
"""

from __future__ import annotations

import contextlib
import shutil
import tempfile
from dataclasses import dataclass
from pathlib import Path
from types import TracebackType
from typing import Any, Dict, Iterable, Iterator, List, Mapping, Optional, Sequence, Tuple, Type, Union

from .library import Library, PathLike

SCENARIO_FILE = "terminal.scn"
SETTINGS_FILE = "settings.ini"

_PRINTABLE = range(0x20, 0x7F)


class Text(str):
    """A text value to be written quoted (``"..."``, with ``\\xHH`` escapes)."""


def quote(data: Union[str, bytes]) -> str:
    """A scenario text value: double-quoted, with ``\\\\``, ``\\"`` and ``\\xHH`` escapes."""
    raw = data.encode("latin-1") if isinstance(data, str) else bytes(data)
    out = []
    for byte in raw:
        if byte in (0x5C, 0x22):
            out.append("\\" + chr(byte))
        elif byte in _PRINTABLE:
            out.append(chr(byte))
        else:
            out.append(f"\\x{byte:02X}")
    return '"' + "".join(out) + '"'


def format_value(value: Any) -> str:
    """A Python value as a scenario value.

    True/False are ``yes``/``no``; numbers are decimal; bytes are hexadecimal
    bytes (``05 D1 00``); a list or tuple of numbers is those numbers with
    blanks between; :class:`Text` is quoted; any other str is written as it
    stands (``only 3``, ``after 5 packets``, ``0x1F``).
    """
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, (bytes, bytearray)):
        return " ".join(f"{b:02X}" for b in value)
    if isinstance(value, Text):
        return quote(value)
    if isinstance(value, str):
        return value
    if isinstance(value, (list, tuple)):
        return " ".join(format_value(v) for v in value)
    raise TypeError(f"no scenario value for {value!r}")


@dataclass(frozen=True)
class ScenarioBarcode:
    """One barcode in front of the simulated engine (a ``[barcode]`` section)."""

    #: The engine's symbology code (0x01 Code 39, 0x48 UPC/EAN with a 2-char add-on, ...).
    code_type: Optional[int] = None
    #: The barcode's bytes (at most 242).
    data: Union[bytes, str] = b""
    #: The eight bytes the packet carries after the data.
    tail: Optional[bytes] = None
    #: ``invalid_interrupt``, ``bad_checksum``, ``truncated``, ``silent`` or ``no_ack_cts``.
    fault: Optional[str] = None

    def lines(self) -> List[str]:
        out = ["[barcode]"]
        if self.code_type is not None:
            out.append(f"code_type = 0x{self.code_type:02X}")
        if self.data:
            out.append(f"data = {quote(self.data)}")
        if self.tail is not None:
            out.append(f"tail = {format_value(bytes(self.tail))}")
        if self.fault is not None:
            out.append(f"fault = {self.fault}")
        return out


BarcodeLike = Union[ScenarioBarcode, Tuple[int, Union[bytes, str]], Mapping[str, Any]]


def _barcode(item: BarcodeLike) -> ScenarioBarcode:
    if isinstance(item, ScenarioBarcode):
        return item
    if isinstance(item, Mapping):
        return ScenarioBarcode(**item)
    code_type, data = item
    return ScenarioBarcode(code_type, data)


def _section(name: str, keys: Mapping[str, Any]) -> List[str]:
    return [f"[{name}]"] + [f"{key} = {format_value(value)}" for key, value in keys.items()]


def _scan_test_lines(scan_test: Mapping[str, Any]) -> List[str]:
    keys = {k: v for k, v in scan_test.items() if k != "reads"}
    lines = _section("engine.scan_test", keys)
    for read in scan_test.get("reads", ()):
        if read is None or read == "no-read":
            lines.append("read = no-read")
            continue
        code, text, *tail = read
        tail_text = f" tail 0x{tail[0]:02X}" if tail else ""
        lines.append(f"read = 0x{code:02X}{tail_text} {quote(text)}")
    return lines


def _eeprom_lines(eeprom: Mapping[str, Any]) -> List[str]:
    keys = {k: v for k, v in eeprom.items() if k != "bytes"}
    lines = _section("eeprom", keys)
    for offset, data in dict(eeprom.get("bytes", {})).items():
        lines.append(f"bytes@{offset} = {format_value(bytes(data))}")
    return lines


class Terminal:
    """A simulated terminal, built from keyword arguments or a scenario file.

    ``scenario_file``'s text comes first; the keyword arguments are written
    after it, so their keys win and their barcodes come after the file's.

    - ``revision``: the revision text the engine reports.
    - ``barcodes``: what lies in front of the engine, one per read:
      :class:`ScenarioBarcode`, ``(code_type, data)`` pairs or dicts of its fields.
    - ``scan_time_ms``: from the trigger pull to the decode packet.
    - ``faults``: keys of ``[engine.faults]`` (``{"silent": True}``,
      ``{"bad_reply_checksum": "only 3"}``, ``{"transfer_answer": b"\\x00"}``).
    - ``engine``, ``terminal``: other keys of ``[engine]`` and ``[terminal]``.
    - ``scan_test``: keys of ``[engine.scan_test]``, with ``reads``, a list
      of ``(code_type, text)`` or ``(code_type, text, tail_byte)`` or
      ``"no-read"``.
    - ``calibration``: keys of ``[engine.calibration]``, or the twelve values.
    - ``eeprom``: keys of ``[eeprom]``, with ``bytes``, ``{offset: bytes}``.
    - ``registry``: registry values for the settings' ``[registry]``
      (``{"Drivers\\\\TALMO\\\\Laser\\\\PortLog": 2}``).
    - ``folder``: where to write the files (default: a temporary folder,
      removed by :meth:`close`).

    Keys the library does not know are reported by it on standard error
    (``terminal.scn:7: unknown key ...``) and their lines are skipped.
    """

    def __init__(
        self,
        scenario_file: Optional[PathLike] = None,
        *,
        revision: Optional[str] = None,
        barcodes: Iterable[BarcodeLike] = (),
        scan_time_ms: Optional[int] = None,
        faults: Optional[Mapping[str, Any]] = None,
        engine: Optional[Mapping[str, Any]] = None,
        terminal: Optional[Mapping[str, Any]] = None,
        scan_test: Optional[Mapping[str, Any]] = None,
        calibration: Union[Mapping[str, Any], Sequence[int], None] = None,
        eeprom: Optional[Mapping[str, Any]] = None,
        registry: Optional[Mapping[str, Any]] = None,
        folder: Optional[PathLike] = None,
    ) -> None:
        self._owns_folder = folder is None
        self.folder = Path(folder) if folder is not None else Path(tempfile.mkdtemp(prefix="vynhw-"))
        self.folder.mkdir(parents=True, exist_ok=True)
        lines: List[str] = []
        if scenario_file is not None:
            lines += Path(scenario_file).read_text(encoding="utf-8").splitlines()
        terminal_keys: Dict[str, Any] = {"echo_debug": True}
        terminal_keys.update(terminal or {})
        lines += _section("terminal", terminal_keys)
        engine_keys: Dict[str, Any] = dict(engine or {})
        if revision is not None:
            engine_keys["revision"] = Text(revision)
        if scan_time_ms is not None:
            engine_keys["scan_time_ms"] = scan_time_ms
        if engine_keys:
            lines += _section("engine", engine_keys)
        if faults:
            lines += _section("engine.faults", faults)
        if scan_test is not None:
            lines += _scan_test_lines(scan_test)
        if calibration is not None:
            keys = calibration if isinstance(calibration, Mapping) else {"values": list(calibration)}
            lines += _section("engine.calibration", keys)
        if eeprom is not None:
            lines += _eeprom_lines(eeprom)
        for item in barcodes:
            lines += _barcode(item).lines()
        self.scenario_text = "\n".join(lines) + "\n"
        self.scenario_path = self.folder / SCENARIO_FILE
        self.scenario_path.write_text(self.scenario_text, encoding="utf-8")
        # Settings values lose one pair of quotes and know no escapes.
        settings = ["backend = sim", "[sim]", f'scenario = "{self.scenario_path}"']
        if registry:
            settings += _section("registry", registry)
        self.settings_path = self.folder / SETTINGS_FILE
        self.settings_path.write_text("\n".join(settings) + "\n", encoding="utf-8")

    def library(self) -> Library:
        """The library on this terminal (start it with ``with terminal.library() as lib:``)."""
        return Library(self.settings_path)

    def close(self) -> None:
        """Removes the folder when the terminal made it."""
        if self._owns_folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self) -> "Terminal":
        return self

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        self.close()


@contextlib.contextmanager
def session(scenario_file: Optional[PathLike] = None,
            settings: Optional[PathLike] = None) -> Iterator[Library]:
    """The started library of a script: on a simulated terminal built from
    ``scenario_file`` when one is given, otherwise on ``settings`` (None: what
    ``VYNHW_SETTINGS`` names), so that the same script runs on a simulated unit
    and, by its settings, on a real engine."""
    if scenario_file is not None and settings is not None:
        raise ValueError("a scenario file chooses a simulated terminal; settings choose for themselves")
    if scenario_file is not None:
        with Terminal(scenario_file) as terminal, terminal.library() as lib:
            yield lib
    else:
        with Library(settings) as lib:
            yield lib

"""vynhw: the VynHw library from Python.

A pure-Python package over ``libVynHw.so`` (ctypes, standard library only):

- :class:`Library`: the library as a context manager (``LSCHwInit`` on
  entry, ``LSCHwDeinit`` on exit), with reads, configuration, firmware
  download, the service functions, the event log and the indicators;
- :mod:`vynhw.raw`: the 84 exports and the header's records in ctypes;
- :mod:`vynhw.sim`: the simulated terminal, built from Python;
- :mod:`vynhw.pytest_plugin`: the ``vynhw_terminal`` fixture, one process per test.

``python3 -m vynhw`` says which library the package loads and where it found it.
"""

from ._loader import LIBRARY_VARIABLE, LibraryNotFoundError, library_origin, library_path
from .configuration import SLOT_NAMES, Configuration, Customize, SymbologySlot
from .errors import (
    EnginePowerCycled,
    LibraryInUseError,
    NotStartedError,
    ReadRejected,
    VynHwError,
    meaning,
)
from .library import Library
from .records import Barcode, Eeprom, EventRecord, ScanTestRead, Swing, symbology_name

__version__ = "1.0.0"

__all__ = [
    "Barcode",
    "Configuration",
    "Customize",
    "Eeprom",
    "EnginePowerCycled",
    "EventRecord",
    "LIBRARY_VARIABLE",
    "Library",
    "LibraryInUseError",
    "LibraryNotFoundError",
    "NotStartedError",
    "ReadRejected",
    "SLOT_NAMES",
    "ScanTestRead",
    "Swing",
    "SymbologySlot",
    "VynHwError",
    "library_origin",
    "library_path",
    "meaning",
    "symbology_name",
]

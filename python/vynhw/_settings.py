"""What the package needs to know of the library's settings: the backend it runs on and
where its debugger output goes.

The library reads the file named by ``VYNHW_SETTINGS`` once per process;
``VYNHW_BACKEND`` overrides its ``backend``. This reads the same file the same
way, for two things the exports do not tell: whether time is simulated, and
where the port log's lines can be seen.
"""

from __future__ import annotations

import os
from dataclasses import dataclass
from pathlib import Path
from typing import Optional, Union

from . import _lineformat

SETTINGS_VARIABLE = "VYNHW_SETTINGS"
BACKEND_VARIABLE = "VYNHW_BACKEND"

SIM = "sim"
HOST = "host"

_FILE_PREFIX = "file:"

DebugOutput = Union[str, Path, None]


@dataclass(frozen=True)
class SettingsView:
    """The backend and the debugger output the settings choose."""

    #: The settings file, or None when there is none.
    path: Optional[Path]
    #: ``"sim"`` or ``"host"``.
    backend: str
    #: Where debugger lines appear: ``"stderr"``, the Path of a file, or None
    #: where they cannot be read back (syslog, or a simulated terminal that
    #: does not echo them).
    debug_output: DebugOutput


def _resolve(settings: Optional[Path], value: str) -> Path:
    path = Path(value)
    if path.is_absolute() or settings is None:
        return path
    return settings.parent / path


def _sim_debug_output(settings: Optional[Path], text: str) -> DebugOutput:
    scenario = _lineformat.last_value(text, "sim", "scenario")
    if not scenario:
        return None
    scenario_text = _lineformat.read_file(_resolve(settings, scenario))
    if scenario_text is None:
        return None
    echo = _lineformat.last_value(scenario_text, "terminal", "echo_debug")
    return "stderr" if _lineformat.is_yes(echo) else None


def _host_debug_output(settings: Optional[Path], text: str) -> DebugOutput:
    choice = _lineformat.last_value(text, "host", "debug.output") or "stderr"
    if choice == "syslog":
        return None
    if choice.startswith(_FILE_PREFIX) and len(choice) > len(_FILE_PREFIX):
        return _resolve(settings, choice[len(_FILE_PREFIX):])
    # stderr, and what the library falls back to stderr for.
    return "stderr"


def read_settings(path: Optional[Path] = None) -> SettingsView:
    """The view of the settings file ``path``, or of ``VYNHW_SETTINGS`` when it is None."""
    if path is None:
        named = os.environ.get(SETTINGS_VARIABLE, "")
        path = Path(named) if named else None
    text = _lineformat.read_file(path) if path is not None else ""
    unreadable = text is None
    text = text or ""
    backend = _lineformat.last_value(text, "", "backend") or SIM
    backend = (os.environ.get(BACKEND_VARIABLE) or backend).lower()
    # The library takes "sim" and "host" in any case. For any other name, or a
    # named file it cannot read, it starts no terminal at all (LSCHwInit fails),
    # in real time and with the host's debugger output: to this view, the host.
    backend = SIM if backend == SIM and not unreadable else HOST
    if backend == HOST:
        return SettingsView(path, backend, _host_debug_output(path, text))
    return SettingsView(path, backend, _sim_debug_output(path, text))

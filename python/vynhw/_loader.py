"""Finding and loading libVynHw.so, and saying which one was loaded.

The library is the first of these that applies, and only that one is tried:

1. where the environment variable ``VYNHW_LIBRARY`` points;
2. next to the package when it was installed by ``cmake --install`` (the
   install writes ``_install_paths.py`` with the library's place relative to
   the package);
3. in the release build of the source tree the package lies in
   (``build/release/src/libVynHw.so.1``, after ``scripts/build.sh release``).
"""

from __future__ import annotations

import ctypes
import os
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import Optional, Tuple

#: The library's run-time name (its SONAME).
LIBRARY_FILE = "libVynHw.so.1"
#: The environment variable that names the library to load.
LIBRARY_VARIABLE = "VYNHW_LIBRARY"

_PACKAGE_DIR = Path(__file__).resolve().parent
_SOURCE_TREE_LIBRARY = Path("build") / "release" / "src" / LIBRARY_FILE


class LibraryNotFoundError(OSError):
    """No libVynHw.so could be found or loaded; the message lists where it was looked for."""


@dataclass(frozen=True)
class LoadedLibrary:
    """The library this process uses: the ctypes handle, its path and how it was found."""

    handle: ctypes.CDLL
    path: Path
    #: ``"VYNHW_LIBRARY"``, ``"installed"`` or ``"build tree"``.
    origin: str


def _installed_library() -> Optional[Path]:
    try:
        from . import _install_paths  # type: ignore[attr-defined]
    except ImportError:
        return None
    # The SONAME's link, not the file it points to: that is the name the loader uses.
    return Path(os.path.normpath(_PACKAGE_DIR / _install_paths.LIBRARY))


def _source_tree_library() -> Path:
    # python/vynhw/ lies two folders below the source tree's root.
    return _PACKAGE_DIR.parent.parent / _SOURCE_TREE_LIBRARY


def candidate() -> Tuple[str, Path]:
    """Where the library is looked for, as (origin, path)."""
    named = os.environ.get(LIBRARY_VARIABLE, "")
    if named:
        # A named library is the only choice: falling back would hide a typo.
        return LIBRARY_VARIABLE, Path(named)
    installed = _installed_library()
    if installed is not None:
        return "installed", installed
    return "build tree", _source_tree_library()


_lock = threading.Lock()
_loaded: Optional[LoadedLibrary] = None


def load() -> LoadedLibrary:
    """Loads the library once per process and returns it (later calls return the same one).

    Raises :class:`LibraryNotFoundError` naming the place looked at when it
    holds no library that loads.
    """
    global _loaded
    with _lock:
        if _loaded is not None:
            return _loaded
        origin, path = candidate()
        problem = "no such file"
        if path.is_file():
            try:
                handle = ctypes.CDLL(str(path))
            except OSError as error:
                problem = str(error)
            else:
                _loaded = LoadedLibrary(handle, path, origin)
                return _loaded
        hint = (
            f"set {LIBRARY_VARIABLE} to the library's path, install the package with "
            "'cmake --install', or build the source tree with 'scripts/build.sh release'"
        )
        raise LibraryNotFoundError(f"no libVynHw found: {path} ({origin}): {problem}; {hint}")


def library_path() -> Path:
    """The path of the library this process loaded (loading it if needed)."""
    return load().path


def library_origin() -> str:
    """How the loaded library was found: ``"VYNHW_LIBRARY"``, ``"installed"`` or ``"build tree"``."""
    return load().origin

"""``python3 -m vynhw``: which library the package loads, from where, and on which backend."""

from __future__ import annotations

import sys

from . import __version__, _loader, _settings


def main() -> int:
    """Prints the package version, the library and how it was found, and the backend."""
    print(f"vynhw {__version__}")
    try:
        loaded = _loader.load()
    except _loader.LibraryNotFoundError as error:
        print(f"library: {error}", file=sys.stderr)
        return 1
    view = _settings.read_settings()
    print(f"library: {loaded.path} ({loaded.origin})")
    print(f"settings: {view.path or '(none)'}")
    print(f"backend: {'simulated terminal' if view.backend == _settings.SIM else 'host'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The package's tests run from the source tree against a build of it.

VYNHW_BUILD_DIR names the build (default: build/release); its library is the
one the tests load, and its tools are what the reads are compared with.
"""

import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import support  # noqa: E402

os.environ.setdefault("VYNHW_LIBRARY", str(support.LIBRARY))
# The tests choose their settings themselves.
os.environ.pop("VYNHW_SETTINGS", None)
os.environ.pop("VYNHW_BACKEND", None)

pytest_plugins = ["vynhw.pytest_plugin", "pytester"]

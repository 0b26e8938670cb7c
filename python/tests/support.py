"""What the tests share: where the build and its tools are, running the tools and the
examples, and the engine model on a pseudo-terminal."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Any, Dict, List, Optional, Sequence

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VYNHW_BUILD_DIR", ROOT / "build" / "release"))
LIBRARY = BUILD / "src" / "libVynHw.so.1"
VYNHW = BUILD / "tools" / "vynhw" / "vynhw"
ENGINE = BUILD / "tools" / "vynhw-engine" / "vynhw-engine"
EXAMPLES = ROOT / "python" / "examples"
DEMO_SCENARIO = ROOT / "docs" / "examples" / "demo.scn"
DEMO_CONFIGURATION = ROOT / "docs" / "examples" / "demo.cfg"
# Every wait of a test on a real-time process is bounded by this.
PROCESS_TIMEOUT_S = 60


def python_environment(**changes: Optional[str]) -> Dict[str, str]:
    """The environment for a Python child: the source tree's package, this build's library."""
    env = dict(os.environ)
    env["PYTHONPATH"] = str(ROOT / "python")
    env["VYNHW_LIBRARY"] = str(LIBRARY)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def run_example(name: str, *args: str, env: Optional[Dict[str, str]] = None,
                cwd: Optional[Path] = None) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, str(EXAMPLES / name), *args],
        env=env or python_environment(),
        cwd=cwd,
        capture_output=True,
        text=True,
        timeout=PROCESS_TIMEOUT_S,
    )


def json_lines(text: str) -> List[Dict[str, Any]]:
    return [json.loads(line) for line in text.splitlines() if line.startswith("{")]


def vynhw_read_json(*args: str, env: Optional[Dict[str, str]] = None) -> List[Dict[str, Any]]:
    """The reads `vynhw read --json` reports (without its summary)."""
    done = subprocess.run([str(VYNHW), "read", "--json", *args], env=env, capture_output=True,
                          text=True, timeout=PROCESS_TIMEOUT_S)
    return [line for line in json_lines(done.stdout) if "read" in line]


def read_outcome(read: Any) -> Dict[str, Any]:
    """What one read by the package gave, in the terms of `vynhw read --json`."""
    import vynhw

    if isinstance(read, vynhw.Barcode):
        return {"result": 0, "outcome": "delivered", "symbology": read.symbology,
                "data_hex": read.data.hex().upper()}
    if isinstance(read, vynhw.ReadRejected):
        return {"result": read.code, "outcome": "rejected", "symbology": 0, "data_hex": ""}
    if isinstance(read, vynhw.EnginePowerCycled):
        return {"result": read.code, "outcome": "power-cycled", "symbology": 0, "data_hex": ""}
    assert read is None, read
    return {"result": 106, "outcome": "no result", "symbology": 0, "data_hex": ""}


def tool_outcome(read: Dict[str, Any]) -> Dict[str, Any]:
    return {key: read[key] for key in ("result", "outcome", "symbology", "data_hex")}


def read_once(lib: Any, timeout: float = 2.0) -> Any:
    """One read: the barcode, None, or the rejection the package raised."""
    import vynhw

    try:
        return lib.read(timeout)
    except (vynhw.ReadRejected, vynhw.EnginePowerCycled) as error:
        return error


def virtual_ms(lib: Any) -> int:
    """The simulated terminal's clock in ms, as the library tells it: the EEPROM read's
    first event record carries the tick count."""
    lib.eeprom()
    for record in lib.event_log(8):
        if record.code == 4133:
            return record.args[0]
    raise AssertionError("no EEPROM read record")


class EngineOnPty:
    """vynhw-engine serving a pseudo-terminal, and host settings that point the library at it."""

    def __init__(self, folder: Path, scenario: str, settings: Sequence[str] = ()) -> None:
        folder.mkdir(parents=True, exist_ok=True)
        self.folder = folder
        (folder / "engine.scn").write_text(scenario)
        self.memory = folder / "memory"
        self.process = subprocess.Popen(
            [str(ENGINE), "--windows", str(self.memory), "--scenario", str(folder / "engine.scn"),
             "--exit-after", str(PROCESS_TIMEOUT_S * 2)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        )
        assert self.process.stdout is not None
        self.pty = self.process.stdout.readline().strip()
        assert self.pty.startswith("/dev/"), self.process.stderr.read() if self.process.stderr else ""
        self.settings = folder / "reader.conf"
        self.settings.write_text("\n".join([
            "backend = host",
            "[host]",
            f"serial.COM3 = {self.pty}",
            "serial.assume_cts = yes",
            f"memory.folder = {self.memory}",
            f"files.folder = {folder / 'files'}",
            *settings,
        ]) + "\n")

    def stop(self) -> None:
        self.process.terminate()
        self.process.communicate(timeout=PROCESS_TIMEOUT_S)

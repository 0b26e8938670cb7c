#!/usr/bin/env python3
"""A production-station script: checks one unit and writes its JSON report.

    station.py --unit SN0001 --revision "Ver. TM11K02" --firmware tm11k02.bin \\
               --report-dir reports [--limits limits.json] [--scenario unit.scn | --settings FILE]

For the unit on the station it

1. asks the engine for its revision and, when it is not --revision, flashes
   --firmware (with a progress bar) and asks again;
2. runs a laser calibration and checks the twelve values against the limits;
3. runs the scan test and counts its decodes;
4. reads the EEPROM: the model flag must be set and the swing words within
   the limits;

and writes REPORT-DIR/UNIT.json with every value and verdict. It exits 0 for
a good unit, 1 for a failed one (2 for a usage error). Every step runs, so the
report tells everything that is wrong with a unit.

The limits are LIMITS below, or a JSON file of the same shape (--limits).
With --scenario the unit is a simulated terminal; otherwise it is what the
settings say (--settings, else VYNHW_SETTINGS): a real engine with
``backend = host``.
"""

from __future__ import annotations

import argparse
import json
import sys
import time
from pathlib import Path
from typing import Any, Callable, Dict, List

import vynhw
import vynhw.sim

LIMITS: Dict[str, Any] = {
    # Laser calibration: [lowest, highest] for each of the twelve values.
    "calibration": [[480, 544]] * 4 + [[980, 1050]] * 4 + [[280, 320]] * 4,
    # Scan test: reads to make, the selector, and the decodes a good unit gives at least.
    "scan_test": {"count": 10, "selector": 1, "min_decodes": 8},
    # EEPROM: [lowest, highest] for swing words 0 to 3; the model flag must be set.
    "eeprom": {"swing_words": [[1, 0xFFFF]] * 4},
    # Seconds a calibration may take.
    "calibration_timeout_s": 2.0,
}

BAR_WIDTH = 40


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--unit", required=True, help="the unit's serial number (names the report)")
    parser.add_argument("--revision", help="the engine revision a good unit has")
    parser.add_argument("--firmware", help="the image that brings that revision")
    parser.add_argument("--limits", help="a JSON file of limits (default: LIMITS in this script)")
    parser.add_argument("--report-dir", default=".", help="where UNIT.json goes")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scenario", help="a simulated unit from this scenario file")
    where.add_argument("--settings", help="the library's settings file (default: VYNHW_SETTINGS)")
    options = parser.parse_args()
    if options.revision and not options.firmware:
        parser.error("--revision needs --firmware, the image to flash when it differs")
    return options


def progress_bar() -> Callable[[int, int], None]:
    """A bar redrawn in place on a terminal; otherwise a line at every tenth of the image."""
    tty = sys.stdout.isatty()
    shown = [-1]

    def show(done: int, total: int) -> None:
        percent = done * 100 // total
        if tty:
            filled = done * BAR_WIDTH // total
            bar = "#" * filled + "." * (BAR_WIDTH - filled)
            end = "\n" if done == total else ""
            print(f"\r  [{bar}] {done}/{total} bytes {percent:3d}%", end=end)
        elif percent // 10 > shown[0]:
            shown[0] = percent // 10
            print(f"  progress {done}/{total} bytes ({percent}%)")
        sys.stdout.flush()

    return show


def within(value: int, limits: List[int]) -> bool:
    return limits[0] <= value <= limits[1]


def check_revision(lib: vynhw.Library, options: argparse.Namespace) -> Dict[str, Any]:
    step: Dict[str, Any] = {"before": lib.firmware_version, "expected": options.revision}
    step["flashed"] = bool(options.revision) and step["before"] != options.revision
    if step["flashed"]:
        image = Path(options.firmware).read_bytes()
        print(f"flashing {options.firmware} ({len(image)} bytes): {step['before']} -> {options.revision}")
        progress: List[int] = []
        show = progress_bar()

        def record(done: int, total: int) -> None:
            progress.append(done)
            show(done, total)

        lib.flash(image, progress=record)
        step["progress_messages"] = len(progress)
    step["after"] = lib.firmware_version
    step["passed"] = not options.revision or step["after"] == options.revision
    return step


def check_calibration(lib: vynhw.Library, limits: Dict[str, Any]) -> Dict[str, Any]:
    values = lib.calibrate(timeout=limits["calibration_timeout_s"])
    outside = [
        {"index": k, "value": v, "limits": limits["calibration"][k]}
        for k, v in enumerate(values)
        if not within(v, limits["calibration"][k])
    ]
    return {"values": list(values), "outside": outside, "passed": not outside}


def check_scan_test(lib: vynhw.Library, limits: Dict[str, Any]) -> Dict[str, Any]:
    wanted = limits["scan_test"]
    reads = lib.scan_test(wanted["count"], selector=wanted["selector"])
    decodes = sum(read.decoded for read in reads)
    return {
        "reads": len(reads),
        "decodes": decodes,
        "min_decodes": wanted["min_decodes"],
        "symbologies": sorted({read.symbology_name for read in reads if read.decoded}),
        "passed": decodes >= wanted["min_decodes"],
    }


def check_eeprom(lib: vynhw.Library, limits: Dict[str, Any]) -> Dict[str, Any]:
    eeprom = lib.eeprom()
    word_limits = limits["eeprom"]["swing_words"]
    words = eeprom.swing_words[: len(word_limits)]
    outside = [
        {"index": k, "value": w, "limits": word_limits[k]}
        for k, w in enumerate(words)
        if not within(w, word_limits[k])
    ]
    return {
        "model_flag": eeprom.model_flag,
        "swing_words": list(words),
        "outside": outside,
        "passed": eeprom.model_flag and not outside,
    }


def run_step(name: str, check: Callable[[], Dict[str, Any]]) -> Dict[str, Any]:
    try:
        step = check()
    except vynhw.VynHwError as error:
        step = {"passed": False, "error": str(error), "code": error.code, "export": error.export}
    print(f"{name:<12} {'pass' if step['passed'] else 'FAIL'}")
    sys.stdout.flush()
    return step


def main() -> int:
    options = arguments()
    limits = dict(LIMITS)
    if options.limits:
        limits.update(json.loads(Path(options.limits).read_text()))
    report: Dict[str, Any] = {"unit": options.unit, "started": time.strftime("%Y-%m-%dT%H:%M:%S%z")}
    with vynhw.sim.session(options.scenario, options.settings) as lib:
        report["library"] = str(lib.library_path)
        report["backend"] = lib.backend
        print(f"unit {options.unit} on the {lib.backend} backend ({lib.library_path})")
        report["steps"] = {
            "revision": run_step("revision", lambda: check_revision(lib, options)),
            "calibration": run_step("calibration", lambda: check_calibration(lib, limits)),
            "scan_test": run_step("scan test", lambda: check_scan_test(lib, limits)),
            "eeprom": run_step("eeprom", lambda: check_eeprom(lib, limits)),
        }
    report["passed"] = all(step["passed"] for step in report["steps"].values())
    folder = Path(options.report_dir)
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / f"{options.unit}.json"
    path.write_text(json.dumps(report, indent=2) + "\n")
    print(f"unit {options.unit}: {'PASSED' if report['passed'] else 'FAILED'}, report {path}")
    return 0 if report["passed"] else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads barcodes and prints them, one line (or one JSON object) per read.

    read.py --scenario docs/examples/demo.scn --config docs/examples/demo.cfg
    VYNHW_SETTINGS=reader.conf read.py --count 3      # the settings' backend

With --scenario it runs on a simulated terminal built from that scenario file;
otherwise on what the settings say (--settings, else VYNHW_SETTINGS, else the
simulated terminal's default engine). It makes --count reads, or without it
reads until one finds nothing within --timeout seconds; a rejected read is
shown and the reading goes on. It exits 0 when at least one barcode was
delivered, 1 otherwise.
"""

from __future__ import annotations

import argparse
import json
import sys
from typing import Any, Dict, Optional

import vynhw
import vynhw.raw
import vynhw.sim


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scenario", help="a simulated terminal from this scenario file")
    where.add_argument("--settings", help="the library's settings file (default: VYNHW_SETTINGS)")
    parser.add_argument("--config", help="configuration changes to the default (a .cfg file)")
    parser.add_argument("--count", type=int, default=None, help="at most this many reads")
    parser.add_argument("--timeout", type=float, default=2.0, help="seconds one read waits")
    parser.add_argument("--json", action="store_true", help="one JSON object per read")
    return parser.parse_args()


def outcome(barcode: Optional[vynhw.Barcode], error: Optional[vynhw.VynHwError]) -> Dict[str, Any]:
    """What became of one read, named as `vynhw read --json` names it."""
    if barcode is not None:
        return {"result": 0, "outcome": "delivered", "symbology": barcode.symbology,
                "symbology_name": barcode.symbology_name, "data_hex": barcode.data.hex().upper(),
                "text": barcode.text}
    if isinstance(error, vynhw.ReadRejected):
        return {"result": error.code, "outcome": "rejected"}
    if isinstance(error, vynhw.EnginePowerCycled):
        return {"result": error.code, "outcome": "power-cycled"}
    return {"result": vynhw.raw.LscResultCommFailed, "outcome": "no result"}


def show(number: int, read: Dict[str, Any], as_json: bool) -> None:
    if as_json:
        print(json.dumps({"read": number, **read}))
    elif read["outcome"] == "delivered":
        print(f"{number:4d}  {read['symbology_name']:<26} {read['text']!r}")
    else:
        print(f"{number:4d}  ({read['outcome']}, {read['result']})")
    sys.stdout.flush()


def main() -> int:
    options = arguments()
    delivered = 0
    with vynhw.sim.session(options.scenario, options.settings) as lib:
        configuration = lib.default_configuration()
        if options.config:
            configuration.apply_file(options.config)
        lib.configure(configuration)
        if not options.json:
            print(f"library {lib.library_path} ({lib.library_origin}), backend {lib.backend}")
        number = 0
        while options.count is None or number < options.count:
            number += 1
            barcode, error = None, None
            try:
                barcode = lib.read(options.timeout)
            except (vynhw.ReadRejected, vynhw.EnginePowerCycled) as failed:
                error = failed
            show(number, outcome(barcode, error), options.json)
            delivered += barcode is not None
            if barcode is None and error is None and options.count is None:
                break
    return 0 if delivered else 1


if __name__ == "__main__":
    sys.exit(main())

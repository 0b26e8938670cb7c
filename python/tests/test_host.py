"""The host backend: the package and its examples against the engine model in a second
process, vynhw-engine, on a pseudo-terminal. Real time; every wait is bounded."""

import json
import os
import subprocess
import threading

import pytest

import support
import vynhw

ENGINE_SCENARIO = """
[engine]
revision = "Ver. TM11K02"
repeat_barcodes = yes
[barcode]
code_type = 0x01
data = ABC1
"""

# What the terminal's EEPROM library holds: four swing words and the model flag.
EEPROM_LIBRARY = r"""
#include <stdint.h>
#include <string.h>
static const uint8_t kRom[128] = {[54] = 0x10, [58] = 0x20, [62] = 0x30, [66] = 0x40, [106] = 1};
int32_t E2pRead(uint32_t offset, uint32_t reserved, uint8_t* buffer, uint32_t count) {
  if (reserved != 0) return 87;
  if (offset > sizeof kRom || count > sizeof kRom - offset) return 23;
  memcpy(buffer, kRom + offset, count);
  return 0;
}
"""


@pytest.fixture
def engine(tmp_path):
    source = tmp_path / "eeprom.c"
    source.write_text(EEPROM_LIBRARY)
    eeprom = tmp_path / "libeeprom.so"
    compiler = os.environ.get("VYNHW_CC", "cc")
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(eeprom), str(source)], check=True,
                   timeout=support.PROCESS_TIMEOUT_S)
    served = support.EngineOnPty(tmp_path / "engine", ENGINE_SCENARIO,
                                 [f"eeprom.library = {eeprom}"])
    yield served
    served.stop()


@pytest.mark.vynhw_process
def test_the_package_reads_and_flashes_on_the_host(engine):
    with vynhw.Library(engine.settings) as lib:
        assert lib.backend == "host" and not lib.simulated
        assert lib.revision == lib.firmware_version == "Ver. TM11K02"
        lib.configure(lib.default_configuration())
        assert [b.text for b in lib.reads(count=2)] == ["*ABC1*", "*ABC1*"]

        during = []
        image = b"Ver. TM12A01\r\n" + bytes(500)
        lib.flash(image, progress=lambda done, total: during.append(
            (done, any(t.name == "vynhw-download" for t in threading.enumerate()))))
        assert [done for done, _ in during] == [0, 128, 256, 384, 512, 514]
        # Read from the port log while the download ran, not worked out afterwards.
        assert during[0][1]
        assert lib.firmware_version == "Ver. TM12A01"
        assert lib.eeprom().swing_words[:4] == (0x10, 0x20, 0x30, 0x40)


def test_read_py_on_the_host_reads_what_vynhw_read_reads(engine):
    expected = support.vynhw_read_json("--count", "2",
                                       env=support.python_environment(VYNHW_SETTINGS=str(engine.settings)))
    done = support.run_example("read.py", "--settings", str(engine.settings), "--count", "2",
                               "--json")
    assert done.returncode == 0, done.stderr
    reads = support.json_lines(done.stdout)
    assert [(r["outcome"], r["symbology"], r["data_hex"]) for r in reads] == [
        (r["outcome"], r["symbology"], r["data_hex"]) for r in expected
    ]


def test_station_py_passes_a_unit_on_the_host(engine, tmp_path):
    # The engine model's scan test has no barcodes in front of it: every read is a no-read.
    limits = tmp_path / "limits.json"
    limits.write_text(json.dumps({"scan_test": {"count": 3, "selector": 1, "min_decodes": 0}}))
    image = tmp_path / "image.bin"
    image.write_bytes(b"Ver. TM11K02\r\n")
    done = support.run_example(
        "station.py", "--unit", "SN7", "--revision", "Ver. TM11K02", "--firmware", str(image),
        "--limits", str(limits), "--report-dir", str(tmp_path), "--settings", str(engine.settings),
    )
    assert done.returncode == 0, done.stdout + done.stderr
    report = json.loads((tmp_path / "SN7.json").read_text())
    assert report["backend"] == "host" and report["passed"]
    assert report["steps"]["revision"]["flashed"] is False
    assert report["steps"]["calibration"]["values"][:2] == [0x0201, 0x0203]
    assert report["steps"]["scan_test"]["reads"] == 3
    assert report["steps"]["eeprom"]["swing_words"] == [0x10, 0x20, 0x30, 0x40]

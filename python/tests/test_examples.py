"""The examples, run as a user runs them, on simulated units."""

import json

import support

REVISION = "Ver. TM11K02"

GOOD_UNIT = (support.EXAMPLES / "unit.scn").read_text()

# Calibration value 5 far too high, and a swing word of 0.
FAILING_UNIT = GOOD_UNIT + """
[engine.calibration]
values = 0x0201 0x0203 0x01FE 0x0200 0x03F8 0x0FFF 0x03E9 0x03F1 0x012C 0x0136 0x0127 0x0131
[eeprom]
bytes@62 = 00 00 00 00
"""


def test_read_py_reads_the_demo_as_vynhw_read_does():
    expected = support.vynhw_read_json(
        "--scenario", str(support.DEMO_SCENARIO), "--config", str(support.DEMO_CONFIGURATION)
    )
    done = support.run_example("read.py", "--scenario", str(support.DEMO_SCENARIO), "--config",
                               str(support.DEMO_CONFIGURATION), "--count", str(len(expected)),
                               "--json")
    assert done.returncode == 0, done.stderr
    reads = support.json_lines(done.stdout)
    assert [(r["result"], r["outcome"], r.get("data_hex", "")) for r in reads] == [
        (r["result"], r["outcome"], r["data_hex"]) for r in expected
    ]


def test_read_py_without_a_barcode_exits_1():
    done = support.run_example("read.py", "--timeout", "0.5")
    assert done.returncode == 1
    assert "(no result, 106)" in done.stdout


def image(tmp_path):
    path = tmp_path / "tm11k02.bin"
    path.write_bytes(f"{REVISION}\r\n".encode() + bytes(range(256)) * 8)
    return path


def station(tmp_path, scenario_text, *more):
    scenario = tmp_path / "unit.scn"
    scenario.write_text(scenario_text)
    done = support.run_example(
        "station.py", "--unit", "SN0001", "--revision", REVISION, "--firmware",
        str(image(tmp_path)), "--report-dir", str(tmp_path / "reports"), "--scenario",
        str(scenario), *more,
    )
    report = json.loads((tmp_path / "reports" / "SN0001.json").read_text())
    return done, report


def test_station_py_flashes_and_passes_a_good_unit(tmp_path):
    done, report = station(tmp_path, GOOD_UNIT)
    assert done.returncode == 0, done.stdout + done.stderr
    assert report["passed"] is True and report["backend"] == "sim"
    revision = report["steps"]["revision"]
    assert (revision["before"], revision["flashed"], revision["after"]) == (
        "Ver. TM06J03m", True, REVISION)
    assert revision["progress_messages"] == 2062 // 128 + 2
    assert "progress 2062/2062 bytes (100%)" in done.stdout
    assert report["steps"]["scan_test"]["decodes"] == 10
    assert report["steps"]["eeprom"]["swing_words"] == [16, 32, 48, 64]
    assert "unit SN0001: PASSED" in done.stdout


def test_station_py_fails_a_unit_out_of_its_limits_and_says_where(tmp_path):
    done, report = station(tmp_path, FAILING_UNIT.replace("TM06J03m", "TM11K02"))
    assert done.returncode == 1
    steps = report["steps"]
    assert report["passed"] is False
    assert steps["revision"]["passed"] and not steps["revision"]["flashed"]
    assert steps["calibration"]["outside"] == [{"index": 5, "value": 0x0FFF, "limits": [980, 1050]}]
    assert steps["eeprom"]["outside"] == [{"index": 2, "value": 0, "limits": [1, 0xFFFF]}]
    assert steps["scan_test"]["passed"]
    assert "calibration  FAIL" in done.stdout and "unit SN0001: FAILED" in done.stdout


def test_station_py_records_a_step_the_library_refuses(tmp_path):
    done, report = station(tmp_path, GOOD_UNIT + "[eeprom]\npresent = no\n")
    assert done.returncode == 1
    assert report["steps"]["eeprom"] == {
        "passed": False, "code": 8, "export": "LSCHwGetEepromSwingParam",
        "error": "LSCHwGetEepromSwingParam returned 8: EEPROM data not available, or the model check failed",
    }

"""The simulated terminal from Python, and what a process can and cannot do with it."""

import os

import pytest

import support
import vynhw
from vynhw import sim


def test_a_terminal_writes_its_scenario_and_settings(tmp_path):
    scenario_file = tmp_path / "base.scn"
    scenario_file.write_text("[engine]\nscan_time_ms = 80\n[barcode]\ncode_type = 0x01\ndata = FIRST\n")
    terminal = sim.Terminal(
        scenario_file,
        revision='Ver. "Q"\\1',
        barcodes=[(0x0F, b"\x1d01\xff"), {"code_type": 0x02, "tail": bytes(range(8))},
                  sim.ScenarioBarcode(fault="silent")],
        faults={"bad_reply_checksum": "only 3", "no_cts": False, "refusal_reply": b"\x05\xd1"},
        scan_test={"interval_ms": 60, "reads": [(0x08, "490", 0x0D), "no-read"]},
        calibration=list(range(12)),
        eeprom={"present": True, "bytes": {54: b"\x10\x00"}},
        registry={"Drivers\\TALMO\\Laser\\PortLog": 2},
        folder=tmp_path / "terminal",
    )
    assert terminal.scenario_text.splitlines() == [
        "[engine]", "scan_time_ms = 80", "[barcode]", "code_type = 0x01", "data = FIRST",
        "[terminal]", "echo_debug = yes",
        "[engine]", 'revision = "Ver. \\"Q\\"\\\\1"',
        "[engine.faults]", "bad_reply_checksum = only 3", "no_cts = no", "refusal_reply = 05 D1",
        "[engine.scan_test]", "interval_ms = 60", 'read = 0x08 tail 0x0D "490"', "read = no-read",
        "[engine.calibration]", "values = 0 1 2 3 4 5 6 7 8 9 10 11",
        "[eeprom]", "present = yes", "bytes@54 = 10 00",
        "[barcode]", "code_type = 0x0F", 'data = "\\x1D01\\xFF"',
        "[barcode]", "code_type = 0x02", "tail = 00 01 02 03 04 05 06 07",
        "[barcode]", "fault = silent",
    ]
    assert terminal.scenario_path.read_text() == terminal.scenario_text
    assert terminal.settings_path.read_text() == (
        f'backend = sim\n[sim]\nscenario = "{terminal.scenario_path}"\n'
        "[registry]\nDrivers\\TALMO\\Laser\\PortLog = 2\n"
    )


def test_a_terminal_in_a_temporary_folder_removes_it():
    with sim.Terminal() as terminal:
        folder = terminal.folder
        assert terminal.settings_path.is_file()
    assert not folder.exists()


@pytest.mark.vynhw_scenario(revision="Ver. TM10J01", barcodes=[(0x01, "X1")],
                            registry={"Drivers\\TALMO\\Laser\\DecodeOptions\\Codabar": 0})
def test_the_fixture_runs_the_scenario_of_the_marker(vynhw_terminal):
    assert vynhw_terminal.folder.parent.name.startswith("test_the_fixture_runs")
    with vynhw_terminal.library() as lib:
        assert lib.simulated and lib.settings_path == vynhw_terminal.settings_path
        assert lib.revision == "Ver. TM10J01"
        lib.configure(lib.default_configuration())
        assert lib.read().text == "*X1*"


# The two tests below run in this order; each has a terminal of its own, so the
# second sees neither the first's barcode read nor its record in the ring.
@pytest.mark.vynhw_scenario(barcodes=[(0x01, "FIRST"), (0x01, "SECOND")])
def test_a_terminal_of_its_own_one(vynhw_library):
    vynhw_library.configure(vynhw_library.default_configuration())
    assert vynhw_library.read().text == "*FIRST*"
    vynhw_library.write_log(9999)


@pytest.mark.vynhw_scenario(barcodes=[(0x01, "FIRST"), (0x01, "SECOND")])
def test_a_terminal_of_its_own_two(vynhw_library):
    assert 9999 not in [record.code for record in vynhw_library.event_log()]
    vynhw_library.configure(vynhw_library.default_configuration())
    assert vynhw_library.read().text == "*FIRST*"


@pytest.mark.vynhw_process
def test_one_process_runs_one_terminal_and_may_start_it_again(tmp_path):
    first = sim.Terminal(folder=tmp_path / "first", barcodes=[(0x01, "AB")])
    with first.library() as lib:
        with pytest.raises(vynhw.LibraryInUseError, match="already started"):
            first.library().start()
    # Started again on the same terminal, the engine is brought up afresh.
    with first.library() as lib:
        assert lib.firmware_version == "Ver. TM06J03m"
    second = sim.Terminal(folder=tmp_path / "second")
    with pytest.raises(vynhw.LibraryInUseError, match="needs a process of its own"):
        second.library()


@pytest.mark.vynhw_process
def test_a_process_forked_from_one_that_used_the_library_refuses_it(tmp_path):
    with sim.Terminal(folder=tmp_path) as terminal:
        with terminal.library():
            pass
        pid = os.fork()
        if pid == 0:
            try:
                terminal.library()
            except vynhw.LibraryInUseError:
                os._exit(0)
            os._exit(1)
        _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


PLUGIN_TESTS = """
import os, signal, pytest

@pytest.mark.vynhw_scenario(barcodes=[(0x01, "AB")])
def test_passes(vynhw_library):
    vynhw_library.configure(vynhw_library.default_configuration())
    assert vynhw_library.read().text == "*AB*"

def test_fails(vynhw_library):
    print("seen in the report")
    assert vynhw_library.read(timeout=0.1) is not None

def test_dies(vynhw_terminal):
    os.kill(os.getpid(), signal.SIGKILL)

def test_in_the_main_process():
    assert True
"""


def test_the_plugin_reports_each_test_of_its_own_process(pytester, monkeypatch):
    pytester.makepyfile(PLUGIN_TESTS)
    env = support.python_environment()
    monkeypatch.setenv("PYTHONPATH", env["PYTHONPATH"])
    monkeypatch.setenv("VYNHW_LIBRARY", env["VYNHW_LIBRARY"])
    result = pytester.runpytest_subprocess("-p", "vynhw.pytest_plugin", "-p", "no:cacheprovider")
    result.assert_outcomes(passed=2, failed=2)
    result.stdout.fnmatch_lines([
        "*Captured stdout call*",
        "seen in the report",
        "*_ test_dies _*",
        "the test's own process ended by signal 9 (SIGKILL) before it reported",
    ])

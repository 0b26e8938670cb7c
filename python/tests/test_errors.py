"""Every failing result raises VynHwError with its code, its export and the library's meaning;
what only means "nothing yet" does not."""

from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Type

import pytest

import vynhw
from vynhw import sim

IMAGE = b"Ver. TM11K02\r\n" + bytes(300)
MISREAD = {"barcodes": [(0x04, "12345678")]}  # a wrong modulus-10 check digit


def configured_read(lib: vynhw.Library) -> Any:
    lib.configure(lib.default_configuration())
    return lib.read()


def after_power_down(action: Callable[[vynhw.Library], Any]) -> Callable[[vynhw.Library], Any]:
    def act(lib: vynhw.Library) -> Any:
        lib.power_down()
        return action(lib)

    return act


@dataclass
class Case:
    name: str
    action: Callable[[vynhw.Library], Any]
    export: str
    code: int
    scenario: Dict[str, Any] = field(default_factory=dict)
    kind: Type[vynhw.VynHwError] = vynhw.VynHwError


CASES = [
    Case("revision of an engine that does not answer", lambda lib: lib.firmware_version,
         "LSCHwFWGetFirmwareVersion", 106, {"faults": {"silent": True}}),
    Case("a download the engine never takes", lambda lib: lib.flash(IMAGE),
         "LSCHwFWDownloadFirmware", 2, {"faults": {"transfer_answer": "none"}}),
    Case("a scan-test selector above 8", lambda lib: lib.scan_test(1, selector=9),
         "LSCHwScanTest", -2),
    Case("a scan-test selector of 0", lambda lib: lib.scan_test(1, selector=0),
         "LSCHwScanTest", -2),
    Case("no calibration result", lambda lib: lib.calibrate(timeout=0.2),
         "LSCHwGetCalibResult", 2, {"faults": {"silent": True}}),
    Case("no EEPROM library", lambda lib: lib.eeprom(),
         "LSCHwGetEepromSwingParam", 8, {"eeprom": {"present": False}}),
    Case("an EEPROM read error", lambda lib: lib.eeprom(),
         "LSCHwGetEepromSwingParam", 8, {"eeprom": {"read_error": 5}}),
    Case("an id the support table does not list", lambda lib: lib.supported(1),
         "LSCHwCheckSupportAPI", 101),
    Case("a key that is not one listed bit", lambda lib: lib.virtual_key(0x003),
         "LSCHwGetVirtualKey", 101),
    Case("a barcode with a wrong check digit", configured_read,
         "LSCHwGetDecodeResult", 106, MISREAD, vynhw.ReadRejected),
    Case("the engine's invalid interrupt", configured_read, "LSCHwGetDecodeResult", 9,
         {"barcodes": [{"fault": "invalid_interrupt"}]}, vynhw.EnginePowerCycled),
    Case("closing a closed port", after_power_down(lambda lib: lib.close_serial_port()),
         "LSCHwCloseSerialPort", 106),
    Case("a command with the port closed", after_power_down(lambda lib: lib.send_command(b"\x04")),
         "LSCHwSendReceiveCommandData", 106),
]


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
@pytest.mark.vynhw_process
def test_a_failing_result_raises_with_its_code_export_and_meaning(tmp_path, case):
    with sim.Terminal(folder=tmp_path, **case.scenario) as terminal, terminal.library() as lib:
        with pytest.raises(case.kind) as raised:
            case.action(lib)
    error = raised.value
    assert (error.export, error.code) == (case.export, case.code)
    assert str(error).startswith(f"{case.export} returned {case.code}: {vynhw.meaning(case.code)}")


@pytest.mark.vynhw_process
def test_a_failed_init_raises_and_leaves_nothing_mapped(tmp_path):
    not_a_folder = tmp_path / "file"
    not_a_folder.write_text("")
    settings = tmp_path / "host.conf"
    settings.write_text(f"backend = host\n[host]\nmemory.folder = {not_a_folder}/windows\n")
    lib = vynhw.Library(settings)
    assert lib.backend == "host" and not lib.simulated
    with pytest.raises(vynhw.VynHwError) as raised:
        with lib:
            pass
    assert (raised.value.export, raised.value.code) == ("LSCHwInit", 1)
    assert not lib.running
    # Nothing mapped: the event ring is not there either.
    with pytest.raises(vynhw.VynHwError) as raised:
        lib.event_log()
    assert (raised.value.export, raised.value.code) == ("LSCHwReadLog", 1)


@pytest.mark.vynhw_process
def test_settings_naming_a_backend_the_library_lacks_fail_init(tmp_path):
    # Written with a byte order mark, which is no part of the key.
    settings = tmp_path / "reader.conf"
    settings.write_text("backend = hots\n", encoding="utf-8-sig")
    lib = vynhw.Library(settings)
    assert not lib.simulated
    with pytest.raises(vynhw.VynHwError) as raised:
        with lib:
            pass
    assert (raised.value.export, raised.value.code) == ("LSCHwInit", 1)


@pytest.mark.vynhw_scenario(faults={"silent": True}, calibration={"interval_ms": 50})
def test_what_only_means_nothing_yet_is_no_error(vynhw_library):
    assert vynhw_library.read(timeout=0.1) is None
    vynhw_library.calibration_on()
    assert vynhw_library.calibration_result() is None
    vynhw_library.calibration_off()
    assert vynhw_library.key_event_name(0x003) is None


@pytest.mark.vynhw_scenario(eeprom={"bytes": {106: b"\x02"}})
def test_a_model_flag_that_is_not_set_is_an_answer(vynhw_library):
    assert vynhw_library.eeprom().model_flag is False


@pytest.mark.vynhw_process
def test_engine_operations_need_the_library_started(tmp_path):
    with sim.Terminal(folder=tmp_path) as terminal:
        lib = terminal.library()
        for action in (lib.read, lambda: lib.firmware_version, lambda: lib.scan_test(1),
                       lambda: lib.flash(IMAGE), lib.calibrate, lib.power_up):
            with pytest.raises(vynhw.NotStartedError):
                action()
        # The tables work in any state.
        assert lib.default_configuration().enable_flags == 0x1FFFF


def test_the_meaning_of_every_documented_code():
    assert vynhw.meaning(9) == "the engine was power-cycled after an invalid interrupt"
    assert vynhw.meaning(-2) == "the scan-test mode word was refused"
    assert vynhw.meaning(12345) == "unknown result code"

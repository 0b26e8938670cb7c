"""Reads on the simulated terminal, as a caller of the package sees them."""

import pytest

import support
import vynhw
from vynhw import sim


@pytest.mark.vynhw_scenario(support.DEMO_SCENARIO)
def test_the_demo_reads_are_what_vynhw_read_reports(vynhw_library):
    expected = support.vynhw_read_json(
        "--scenario", str(support.DEMO_SCENARIO), "--config", str(support.DEMO_CONFIGURATION)
    )
    assert len(expected) == 10
    configuration = vynhw_library.default_configuration()
    configuration.apply_file(support.DEMO_CONFIGURATION)
    vynhw_library.configure(configuration)

    reads = [support.read_once(vynhw_library) for _ in expected]

    assert [support.read_outcome(r) for r in reads] == [support.tool_outcome(r) for r in expected]
    for read, tool in zip(reads, expected):
        if isinstance(read, vynhw.Barcode):
            assert read.symbology_name == (tool["symbology_name"] or f"code {tool['symbology']}")
            assert read.text == tool["data"]


@pytest.mark.vynhw_scenario(barcodes=[(0x01, "A1"), (0x02, "a40156b"), (0x08, "036000291452")])
def test_reads_yield_the_barcodes_until_one_read_finds_none(vynhw_library):
    vynhw_library.configure(vynhw_library.default_configuration())
    barcodes = list(vynhw_library.reads())
    assert [(b.symbology, b.data) for b in barcodes] == [
        (8, b"*A1*"),
        (9, b"A40156B"),
        (3, b"036000291452"),
    ]
    assert [b.symbology_name for b in barcodes] == ["Code 39", "Codabar", "UPC/EAN"]


@pytest.mark.vynhw_scenario(engine={"repeat_barcodes": True}, barcodes=[(0x01, "AB")])
def test_reads_stop_at_their_count(vynhw_library):
    assert len(list(vynhw_library.reads(count=4))) == 4


@pytest.mark.parametrize("timeout_s", [0.0, 2.0, 30.0])
@pytest.mark.vynhw_process
def test_a_read_that_finds_nothing_waits_its_timeout_in_virtual_time(tmp_path, timeout_s):
    # No barcode in front of the engine: every decode call waits its 32 ms.
    with sim.Terminal(folder=tmp_path) as terminal, terminal.library() as lib:
        before = support.virtual_ms(lib)
        assert lib.read(timeout=timeout_s) is None
        waited = support.virtual_ms(lib) - before
    calls = max(1, -(-int(timeout_s * 1000) // 32))
    assert calls * 32 <= waited <= calls * 32 + 20


@pytest.mark.vynhw_scenario(scan_time_ms=500, barcodes=[(0x01, "LATE")])
def test_a_barcode_that_comes_late_is_read_while_the_timeout_lasts(vynhw_library):
    vynhw_library.configure(vynhw_library.default_configuration())
    assert vynhw_library.read(timeout=0.3) is None  # the trigger released before the scan ended
    barcode = vynhw_library.read(timeout=0.6)
    assert barcode is not None and barcode.text == "*LATE*"


def test_barcode_text_keeps_every_byte():
    barcode = vynhw.Barcode(15, b"]C1\x1d\xe9")
    assert barcode.text == "]C1\x1d\u00e9"
    assert barcode.symbology_name == "GS1-128"
    assert vynhw.Barcode(0x4003, b"").symbology_name == "UPC/EAN + 2-char add-on"
    assert vynhw.Barcode(10, b"").symbology_name == "code 10"

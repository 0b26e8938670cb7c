"""The service functions, the event log and the small queries on the simulated terminal."""

import pytest

import vynhw

CALIBRATION = [100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200]
LONG_TEXT = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


@pytest.mark.vynhw_scenario(scan_test={
    "interval_ms": 60,
    "repeat": False,
    "reads": [(0x08, "4901234567894", 0x0D), "no-read", (0x01, LONG_TEXT)],
})
def test_a_scan_test_gives_the_reads_that_came(vynhw_library):
    reads = vynhw_library.scan_test(5, selector=3)
    # The engine falls silent after three reads: the other two are not there.
    assert reads == [
        vynhw.ScanTestRead(True, 0x0D, 3, 13, b"4901234567894"),
        vynhw.ScanTestRead(False, 0, 0, 0, b""),
        vynhw.ScanTestRead(True, 0, 8, len(LONG_TEXT), LONG_TEXT[:24].encode()),
    ]
    assert [r.symbology_name for r in reads] == ["UPC/EAN", "code 0", "Code 39"]
    assert vynhw_library.scan_test(0) == []


@pytest.mark.vynhw_scenario(calibration=CALIBRATION)
def test_a_calibration_gives_the_twelve_values(vynhw_library):
    assert vynhw_library.calibrate() == tuple(CALIBRATION)
    # The step-by-step calls, as a caller that drives the trigger itself makes them.
    vynhw_library.calibration_on()
    values = None
    while values is None:
        values = vynhw_library.calibration_result()
    vynhw_library.calibration_off()
    assert values == tuple(CALIBRATION)


@pytest.mark.vynhw_scenario(eeprom={"bytes": {54: bytes([0x10, 0, 0, 0, 0x20, 0, 0, 0]), 117: b"\x77"}})
def test_the_eeprom_swing_block_and_model_flag(vynhw_library):
    eeprom = vynhw_library.eeprom()
    assert eeprom.model_flag is True
    assert len(eeprom.swing) == 64 and eeprom.swing[63] == 0x77
    assert eeprom.swing_words[:3] == (0x10, 0x20, 0)
    # Byte 106 is the model flag, inside the block.
    assert eeprom.swing[106 - 54] == 1


def test_the_event_ring_newest_first_with_the_callers_own_records(vynhw_library):
    newest = vynhw_library.event_log()
    # The ring's window is mapped after "init-begin": the first record is the power-on.
    assert newest[0].name == "init-end" and newest[-1].name == "power-on-begin"
    vynhw_library.write_log(9000, 1, 2, 3, 4, 5, 6, 7)
    vynhw_library.write_log(9001, 8)
    records = vynhw_library.event_log(count=2)
    assert [(r.code, r.args) for r in records] == [
        (9001, (8, 0, 0, 0, 0, 0, 0)),
        (9000, (1, 2, 3, 4, 5, 6, 7)),
    ]
    assert records[0].slot == records[1].slot + 1 and records[0].name is None
    assert len(vynhw_library.event_log()) == len(newest) + 2


def test_the_ring_wraps_after_slot_255(vynhw_library):
    for n in range(300):
        vynhw_library.write_log(10000 + n)
    records = vynhw_library.event_log()
    assert len(records) == 255
    assert [r.code for r in records[:2]] == [10299, 10298]
    assert records[-1].code == 10299 - 254


QUERIES = [
    (lambda lib: lib.product_name, "HX-Q731"),
    (lambda lib: lib.system_settings_path, "FlashDisk"),
    (lambda lib: lib.key_event_name(0x103), "SubM_TrgKeyInputNotify"),
    (lambda lib: lib.key_event_name(0x101), None),
    (lambda lib: lib.virtual_key(0x100), 0xE6),
    (lambda lib: lib.virtual_key(0x008), 0x25),
    (lambda lib: lib.platform, 1),
    (lambda lib: lib.need_early_led, True),
    (lambda lib: lib.supported(7), True),
    (lambda lib: lib.supported(147), False),
    (lambda lib: lib.read_twice_mode, 0),
    (lambda lib: lib.in_suspend_sequence, False),
    (lambda lib: lib.focus_pending, False),
]


@pytest.mark.parametrize("query, expected", QUERIES)
def test_the_queries(vynhw_library, query, expected):
    assert query(vynhw_library) == expected


def test_settings_that_reach_the_engine_with_the_next_upload(vynhw_library):
    vynhw_library.swing = vynhw.Swing(5, (0x12345, 2, 3, 4))
    assert vynhw_library.swing == vynhw.Swing(5, (0x2345, 2, 3, 4))
    vynhw_library.read_twice_mode = 1
    assert vynhw_library.read_twice_mode == 1
    vynhw_library.port_log = 7
    assert vynhw_library.port_log == 7


def test_the_tables(vynhw_library):
    digits = vynhw_library.available_digits()
    assert digits.enable_flags == 0x1FFFF
    assert (digits.code128.min_length, digits.code128.max_length, digits.code128.option) == (1, 0x64, 0xCE)
    select = vynhw_library.available_select()
    assert len(select) == 2912
    assert select[:5] == bytes([0, 1, 2, 3, 0xFF])  # slot 0's options


def test_the_raw_pass_through_and_the_indicators(vynhw_library):
    # The revision request, as a raw packet with its checksum.
    reply = vynhw_library.send_command(bytes([0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55]))
    assert reply[0] == len(reply) - 2 and b"Ver. TM06J03m" in reply
    vynhw_library.buzzer(1)
    vynhw_library.led(1)
    vynhw_library.vibrator(True)
    vynhw_library.laser_on()
    vynhw_library.focus(3)
    vynhw_library.power_down()
    vynhw_library.power_up()
    assert vynhw_library.firmware_version == "Ver. TM06J03m"

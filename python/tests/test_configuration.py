"""The configuration record: the library's default, byte for byte; fields in their place;
configuration files; what a configuration does to the reads."""

import ctypes

import pytest

import vynhw
from vynhw import raw


@pytest.mark.vynhw_process
def test_the_default_configuration_is_the_librarys_record_byte_for_byte(tmp_path):
    with vynhw.sim.Terminal(folder=tmp_path) as terminal:
        lib = terminal.library()
        record = raw.LscConfiguration()
        assert raw.LSCHwGetDefaultSettings(ctypes.byref(record)) == 0
        default = lib.default_configuration()
    assert bytes(default) == bytes(record)
    assert vynhw.Configuration.from_bytes(bytes(record)) == default
    assert default.enable_flags == 0x1FFFF
    assert default.code39 == vynhw.SymbologySlot(0xFF, 0x02, 0x30, 0x00, 0x00, 0x01)
    assert default.slots[31] == vynhw.SymbologySlot(0xFF, 0, 0, 0, 0, 0)
    assert (default.read_mode, default.engine_options, default.decode_level) == (1, 0x0D, 1)
    assert default.unused197 == (0x00, 0x01, 0x02, 0x00, 0x04, 0x00)
    assert default.unused208 == (1, 3, 0, 3, 0, 0, 0x103)
    assert (default.swing_enable, default.unused240) == (0, (0, 1, 1))


# field change -> (offset, bytes it leaves there)
PLACES = [
    (lambda c: setattr(c, "enable_flags", 0x12345678), 0, b"\x78\x56\x34\x12"),
    (lambda c: setattr(c.code128, "option", 0x04), 4 + 6 * 9 + 3, b"\x04"),
    (lambda c: setattr(c.slots[16], "check_transmit", 7), 4 + 6 * 16 + 5, b"\x07"),
    (lambda c: setattr(c, "read_mode", 4), 196, b"\x04"),
    (lambda c: setattr(c, "engine_options", 0x2B), 203, b"\x2B"),
    (lambda c: setattr(c, "decode_level", -3), 204, b"\xFD\xFF\xFF\xFF"),
    (lambda c: setattr(c, "swing_enable", 1), 236, b"\x01\x00\x00\x00"),
    (lambda c: setattr(c, "unused240", (0, 0, 0xAABBCCDD)), 248, b"\xDD\xCC\xBB\xAA"),
]


@pytest.mark.parametrize("change, offset, expected", PLACES)
def test_each_field_lands_at_its_offset(change, offset, expected):
    configuration = vynhw.Configuration()
    change(configuration)
    data = bytes(configuration)
    assert len(data) == raw.LscConfigurationSize
    assert data[offset:offset + len(expected)] == expected
    assert data[:offset].count(0) == offset
    assert vynhw.Configuration.from_bytes(data) == configuration


@pytest.mark.parametrize("change", [
    lambda c: setattr(c.code39, "option", 256),
    lambda c: setattr(c, "decode_level", 1 << 31),
    lambda c: setattr(c, "enable_flags", -1),
    lambda c: c.slots.pop(),
])
def test_a_field_that_does_not_fit_its_width_is_refused(change):
    configuration = vynhw.Configuration()
    change(configuration)
    with pytest.raises(ValueError):
        configuration.to_record()


def test_slots_by_name_and_enable_bits():
    configuration = vynhw.Configuration()
    configuration.enable("code39", "upc_ean", 16)
    assert configuration.enable_flags == 0x10009
    configuration.disable("slot.0")
    assert configuration.enabled("upc_ean") and not configuration.enabled(0)
    assert configuration.slot("code128") is configuration.slots[9]
    with pytest.raises(ValueError, match="no enable bit"):
        configuration.enable(17)
    with pytest.raises(ValueError, match="unknown slot"):
        configuration.slot("code93")


def test_a_configuration_file_applies_its_changes_in_order():
    configuration = vynhw.Configuration(enable_flags=0x1FFFF)
    configuration.apply_text(
        "disable = codabar, slot.6   # two slots off\n"
        "code128.option = 0x04\n"
        "SLOT.11.check_verify = 3\n"
        "decode_level = -2\n"
        "swing_enable = 4294967295\n"
    )
    assert configuration.enable_flags == 0x1FFFF & ~0x42
    assert configuration.code128.option == 4
    assert configuration.slots[11].check_verify == 3
    assert (configuration.decode_level, configuration.swing_enable) == (-2, 0xFFFFFFFF)


def test_a_configuration_file_with_errors_names_each_and_changes_nothing():
    configuration = vynhw.Configuration()
    with pytest.raises(ValueError) as raised:
        configuration.apply_text(
            "code39.check_transmit = 0\ncode128.option = 300\nenable = code39,\n"
            "[section]\nrevison = 3\nslot.40.option = 1\n",
            "my.cfg",
        )
    assert str(raised.value).splitlines() == [
        "my.cfg:2: code128.option: 300 is outside 0..255",
        "my.cfg:3: enable: an empty item in the list",
        "my.cfg:4: a configuration file has no sections",
        "my.cfg:5: unknown key 'revison'",
        "my.cfg:6: slot.40.option: unknown slot 'slot.40' (slot.0 to slot.31, or a name)",
    ]
    assert configuration == vynhw.Configuration()


@pytest.mark.vynhw_scenario(barcodes=[(0x01, "ONE"), (0x01, "TWO"), (0x02, "a1b")])
def test_a_configuration_reaches_the_engine_and_the_edits(vynhw_library):
    configuration = vynhw_library.default_configuration()
    configuration.code39.check_transmit = 0
    vynhw_library.configure(configuration)
    assert vynhw_library.read().data == b"*ON*"
    configuration.disable("code39")
    vynhw_library.configure(configuration)
    # The engine honours the enable parameters: the switched-off Code 39 is not
    # decoded, and the next read meets the Codabar barcode.
    assert vynhw_library.read(timeout=0.5) is None
    assert vynhw_library.read().symbology == 9


def test_the_customize_record_holds_its_three_fields_in_place():
    customize = vynhw.Customize()
    customize.custom_select = 3
    customize.custom_bits = (1, 0, 0, 0, 0, 0, 0, 0xFFFF)
    customize.custom_flag = 1
    data = bytes(customize)
    assert len(data) == raw.LscCustomizeSize
    assert data[1032:1036] == b"\x03\x00\x00\x00"
    assert data[1036:1038] == b"\x01\x00" and data[1050:1052] == b"\xFF\xFF"
    assert data[1068:1070] == b"\x01\x00"
    assert data.count(0) == raw.LscCustomizeSize - 5
    with pytest.raises(ValueError, match=r"custom_bits\[7\]"):
        customize.custom_bits = (2, 0, 0, 0, 0, 0, 0, 0x10000)
    assert bytes(customize) == data

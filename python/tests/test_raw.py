"""The raw layer against the C header: records, constants and prototypes cannot drift."""

import ctypes
import os
import re
import subprocess
from ctypes import POINTER, c_char, c_int32, c_uint8, c_uint16, c_uint32

import pytest

import support
from vynhw import raw

HEADER = support.ROOT / "include" / "VynHw.h"
CONSTANTS = [
    "LscResultSuccess", "LscResultNotMapped", "LscResultNoServiceResult", "LscResultEepromFailed",
    "LscResultPowerCycled", "LscResultNotInTable", "LscResultCommFailed",
    "LscResultInvalidSelector", "NotFoundValue", "LscAddon5Flag", "LscAddon2Flag", "LscSlotCount",
    "LscEnabledSlotCount", "LscModuleInfoKind", "LscConfigurationSize", "LscCustomizeSize",
    "LscAvailableSelectSize", "LscEepromSwingParamSize", "LscProductNameSize",
    "LscFirmwareVersionBufferSize", "LscDecodeBufferSize", "LscCommandReplyBufferSize",
]


def layout_program() -> str:
    """A C program printing what the header's records and constants are, as Python has them."""
    lines = ['#include <stdio.h>', '#include "VynHw.h"', "int main(void) {"]
    for name, record in raw.RECORDS.items():
        lines.append(f'  printf("{name} size %zu\\n", sizeof({name}));')
        for field, _ in record._fields_:
            lines.append(
                f'  printf("{name}.{field} %zu %zu\\n", offsetof({name}, {field}), '
                f"sizeof((({name}*)0)->{field}));"
            )
    for name in CONSTANTS:
        lines.append(f'  printf("{name} %lld\\n", (long long){name});')
    lines += ["  return 0;", "}"]
    return "\n".join(lines) + "\n"


def python_layout() -> str:
    lines = []
    for name, record in raw.RECORDS.items():
        lines.append(f"{name} size {ctypes.sizeof(record)}")
        for field, _ in record._fields_:
            descriptor = getattr(record, field)
            lines.append(f"{name}.{field} {descriptor.offset} {descriptor.size}")
    lines += [f"{name} {getattr(raw, name)}" for name in CONSTANTS]
    return "\n".join(lines) + "\n"


def test_records_and_constants_are_the_headers(tmp_path):
    source = tmp_path / "layout.c"
    source.write_text(layout_program())
    program = tmp_path / "layout"
    compiler = os.environ.get("VYNHW_CC", "cc")
    subprocess.run([compiler, "-std=c99", "-Wall", "-Werror", f"-I{HEADER.parent}", str(source),
                    "-o", str(program)], check=True, timeout=support.PROCESS_TIMEOUT_S)
    c_layout = subprocess.run([str(program)], capture_output=True, text=True, check=True).stdout
    assert python_layout() == c_layout


# C parameter types as the header writes them -> what the raw layer must declare.
C_TYPES = {
    "int32_t": c_int32,
    "uint32_t": c_uint32,
    "int32_t*": POINTER(c_int32),
    "uint32_t*": POINTER(c_uint32),
    "uint16_t*": POINTER(c_uint16),
    "uint8_t*": POINTER(c_uint8),
    "char*": POINTER(c_char),
    "VynWideChar*": POINTER(c_uint16),
    **{f"{name}*": POINTER(record) for name, record in raw.RECORDS.items()},
}


def header_prototypes():
    """name -> list of C parameter types (None for the exports that take any arguments)."""
    text = HEADER.read_text()
    prototypes = {}
    for result, name, parameters in re.findall(r"VYNHW_API\s+(\w+)\s+(\w+)\(([^)]*)\);", text):
        assert result == "int32_t", name
        parameters = " ".join(parameters.split())
        if parameters == "VYNHW_ANY_ARGUMENTS":
            prototypes[name] = None
            continue
        types = []
        for parameter in parameters.split(",") if parameters != "void" else []:
            kind = re.sub(r"\s*\w+$", "", parameter.strip()).replace("const ", "").replace(" ", "")
            types.append(kind)
        prototypes[name] = types
    return prototypes


def test_every_export_is_declared_with_the_headers_types():
    prototypes = header_prototypes()
    listed = (support.ROOT / "src" / "interface" / "exports.list").read_text().split()
    assert len(listed) == 84
    assert sorted(prototypes) == raw.EXPORTS == listed
    for name, c_types in prototypes.items():
        declared = raw.PROTOTYPES[name]
        if c_types is None:
            assert declared is None, name
        else:
            assert declared == [C_TYPES[t] for t in c_types], name


@pytest.mark.vynhw_process
def test_every_export_is_in_the_library_and_the_stubs_take_any_arguments():
    library = raw.load()
    for name in raw.EXPORTS:
        assert getattr(library, name).restype is c_int32
    # Before LSCHwInit, as the exports that do nothing allow.
    assert raw.LSCHwSetBlink() == 0
    assert raw.LSCHwGetBarData(1, 2, ctypes.c_char_p(b"x"), ctypes.byref(c_int32())) == 0

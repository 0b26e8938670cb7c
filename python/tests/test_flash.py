"""Firmware downloads: the progress the library posts, the revision they bring, failures."""

import pytest

import vynhw
from vynhw import _progress, sim

REVISION = "Ver. TM11K02"


def image(size: int) -> bytes:
    head = f"{REVISION}\r\n".encode()
    return head + bytes(i % 251 for i in range(size - len(head)))


def expected_progress(size: int):
    return list(range(0, size, 128)) + [size]


def flash(lib, data):
    seen = []
    lib.flash(data, progress=lambda done, total: seen.append((done, total)))
    assert {total for _, total in seen} <= {len(data)}
    return [done for done, _ in seen]


@pytest.mark.parametrize("size", [300, 128, 33000])
@pytest.mark.vynhw_process
def test_the_progress_is_what_the_library_posts_and_the_image_brings_its_revision(tmp_path, size):
    # 33000 bytes are 258 blocks: the block numbers run 1 to 255, 0, 1, 2.
    with sim.Terminal(folder=tmp_path) as terminal, terminal.library() as lib:
        assert flash(lib, image(size)) == expected_progress(size)
        assert lib.firmware_version == REVISION
        assert lib.revision == REVISION


@pytest.mark.vynhw_scenario(terminal={"echo_debug": False})
def test_without_the_debugger_output_in_sight_the_progress_comes_at_the_end(vynhw_library):
    assert flash(vynhw_library, image(1000)) == expected_progress(1000)


@pytest.mark.vynhw_scenario(faults={"nak_blocks": "only 2"})
def test_a_refused_block_fails_the_download_after_the_whole_transfer(vynhw_library):
    # The library sends a refused block once only and goes on to the end.
    seen = []
    with pytest.raises(vynhw.VynHwError) as raised:
        vynhw_library.flash(image(600), progress=lambda done, total: seen.append(done))
    assert (raised.value.export, raised.value.code) == ("LSCHwFWDownloadFirmware", 2)
    assert "did not acknowledge every block" in str(raised.value)
    assert seen == expected_progress(600)


@pytest.mark.parametrize("echo", [True, False])
@pytest.mark.vynhw_process
def test_a_download_that_stops_before_the_transfer_reports_no_progress(tmp_path, echo):
    seen = []
    with sim.Terminal(folder=tmp_path, faults={"transfer_answer": b"\x00"},
                      terminal={"echo_debug": echo}) as terminal, terminal.library() as lib:
        with pytest.raises(vynhw.VynHwError) as raised:
            lib.flash(image(600), progress=lambda done, total: seen.append(done))
    assert (raised.value.export, raised.value.code) == ("LSCHwFWDownloadFirmware", 2)
    assert "did not answer the transfer command with NAK" in str(raised.value)
    assert seen == []


@pytest.mark.vynhw_process
def test_the_port_log_lines_stay_off_standard_error_and_its_mode_comes_back(tmp_path, capfd):
    with sim.Terminal(folder=tmp_path) as terminal, terminal.library() as lib:
        lib.port_log = 0
        flash(lib, image(300))
        assert lib.port_log == 0
        capfd.readouterr()
        lib.port_log = 2  # the caller's own port log on the debugger output
        flash(lib, image(300))
        assert lib.port_log == 2
    err = capfd.readouterr().err
    assert "send:01 01 FE" in err and "send:01 03 FC" in err


@pytest.mark.vynhw_process
def test_other_lines_on_standard_error_pass_through_a_download(tmp_path, capfd):
    with sim.Terminal(folder=tmp_path) as terminal, terminal.library() as lib:
        capfd.readouterr()
        import sys

        lib.flash(image(300), progress=lambda done, total: print(f"at {done}", file=sys.stderr))
    err = capfd.readouterr().err
    assert "at 0\nat 128\nat 256\nat 300\n" in err
    assert "send:" not in err


@pytest.mark.vynhw_scenario()
def test_an_empty_image_is_refused(vynhw_library):
    with pytest.raises(ValueError, match="empty image"):
        vynhw_library.flash(b"")


def test_block_lines_give_every_message_in_order_even_where_one_is_missing():
    seen = []
    progress = _progress.DownloadProgress(1000, lambda done, total: seen.append(done))
    for line in [b"send:1B 58 4F 0D", b"recv:15", b"send:01 01 FE 00", b"recv:06",
                 b"send:01 03 FC 00", b"send:04"]:
        progress.port_log_line(line)
    # Block 2's send left no line; its message was posted all the same.
    assert seen == [0, 128, 256]
    progress.finish(ran_to_end=True)
    assert seen == [0, 128, 256, 384, 512, 640, 768, 896, 1000]


@pytest.mark.vynhw_scenario()
def test_a_progress_callback_that_raises_stops_being_called_and_the_download_completes(vynhw_library):
    calls = []

    def progress(done, total):
        calls.append(done)
        raise RuntimeError("the bar broke")

    with pytest.raises(RuntimeError, match="the bar broke"):
        vynhw_library.flash(image(600), progress=progress)
    assert calls == [0]
    assert vynhw_library.firmware_version == REVISION

"""Firmware download progress, read from the library's port log.

During a download the library posts its progress as a window message
("WM_VYN_DOWNLOADFIRMWARE", wParam = the image bytes handed over so far):
before each 128-byte block (0, 128, 256, ...) and once after the end of
transmission (the image size). Window messages reach only listeners inside the
library's own process, through its platform layer, which is not part of the
exported surface. What the exports do reach is the port log
(``LSCHwSetPortLog``): in its debugger mode (2) every transfer becomes one
line on the debugger output, and every block the download sends is a line
``send:01 NN ...`` with the block's number NN. Blocks go out in order, one
attempt each, right after the message for them was posted, so those lines
tell the same progress, as it happens.

Where the debugger output goes is the backend's: standard error on the host
by default (``debug.output``) and on a simulated terminal whose scenario says
``echo_debug = yes`` (as :class:`vynhw.sim.Terminal` writes it), or a file
(``debug.output = file:PATH``). While a download runs, :class:`PortLogTap`
reads that place: standard error through a pipe, passing every other line on
unchanged, or the file from its end. Where the lines cannot be read (syslog,
a simulated terminal that does not echo them) the progress is still known
once the download has returned: a download that ran to its end (its records
in the event ring say so, also when the engine refused blocks) posted every
message above, one that stopped before the transfer none.
"""

from __future__ import annotations

import os
import queue
import sys
import threading
import time
from pathlib import Path
from typing import Callable, List, Optional, Union

BLOCK_BYTES = 128
_BLOCK_NUMBERS = 256
_BLOCK_LINE = b"send:01 "
_PORT_LOG_PREFIXES = (b"send:", b"recv:")
_FILE_LOOK_S = 0.01

Progress = Callable[[int, int], None]


class DownloadProgress:
    """The progress messages of one download, worked out from its block lines."""

    def __init__(self, size: int, report: Progress) -> None:
        self._size = size
        self._blocks = (size + BLOCK_BYTES - 1) // BLOCK_BYTES
        self._next_block = 0
        self._report = report
        #: Every progress value reported, in order.
        self.reported: List[int] = []
        #: What the callback raised; it is not called again after that, and
        #: the error is the caller's once the download has ended.
        self.error: Optional[BaseException] = None

    def _tell(self, done: int) -> None:
        self.reported.append(done)
        if self.error is not None:
            return
        try:
            self._report(done, self._size)
        except BaseException as error:  # a download is never left half done
            self.error = error

    def _reach(self, block: int) -> None:
        # The message for a block was posted before it was sent, also when the
        # send itself failed and left no line.
        while self._next_block <= block:
            self._tell(self._next_block * BLOCK_BYTES)
            self._next_block += 1

    def port_log_line(self, line: bytes) -> None:
        """One port log line seen during the download."""
        if not line.startswith(_BLOCK_LINE):
            return
        fields = line[len(_BLOCK_LINE):].split()
        if not fields:
            return
        try:
            number = int(fields[0], 16)
        except ValueError:
            return
        # Block k carries the number (k + 1) modulo 256.
        block = self._next_block + (number - (self._next_block + 1)) % _BLOCK_NUMBERS
        if block < self._blocks:
            self._reach(block)

    def finish(self, ran_to_end: bool) -> None:
        """After the download returned: one that ran to its end posted every message."""
        if ran_to_end:
            self._reach(self._blocks - 1)
            self._tell(self._size)


def is_port_log_line(line: bytes) -> bool:
    """Whether a debugger line is one of the port log's."""
    return line.startswith(_PORT_LOG_PREFIXES)


class PortLogTap:
    """Reads the debugger output while a download runs, and queues its port log lines.

    ``place`` is ``"stderr"`` or the Path of the debugger output file. With
    ``keep_on_stderr`` the port log lines also stay on standard error (the
    caller had the port log there before). ``start()`` returns False when the
    place cannot be read; the download then runs without live progress.
    """

    def __init__(self, place: Union[str, Path, None], keep_on_stderr: bool) -> None:
        self._place = place
        self._keep = keep_on_stderr
        self.lines: "queue.Queue[Optional[bytes]]" = queue.Queue()
        self._thread: Optional[threading.Thread] = None
        self._saved_stderr = -1
        self._pipe_read = -1
        self._stop = threading.Event()

    def start(self) -> bool:
        if self._place == "stderr":
            return self._start_stderr()
        if isinstance(self._place, Path):
            return self._start_file(self._place)
        return False

    def stop(self) -> None:
        """Ends the tap; every line seen has been queued, then None."""
        if self._thread is None:
            return
        if self._saved_stderr >= 0:
            _flush_stderr()
            os.dup2(self._saved_stderr, 2)  # closes the pipe's last write end
        self._stop.set()
        self._thread.join()
        if self._saved_stderr >= 0:
            os.close(self._saved_stderr)
            os.close(self._pipe_read)
        self._thread = None

    # ---- standard error ----

    def _start_stderr(self) -> bool:
        try:
            saved = os.dup(2)
        except OSError:
            return False
        read_end, write_end = os.pipe()
        _flush_stderr()
        os.dup2(write_end, 2)
        os.close(write_end)
        self._saved_stderr, self._pipe_read = saved, read_end
        self._thread = threading.Thread(target=self._drain_pipe, name="vynhw-port-log", daemon=True)
        self._thread.start()
        return True

    def _drain_pipe(self) -> None:
        pending = b""
        while True:
            chunk = os.read(self._pipe_read, 65536)
            if not chunk:
                break
            pending = self._split(pending + chunk, pass_on=True)
        if pending:
            self._line(pending, pass_on=True)
        self.lines.put(None)

    # ---- a file ----

    def _start_file(self, path: Path) -> bool:
        try:
            offset = path.stat().st_size
        except OSError:
            offset = 0
        self._thread = threading.Thread(
            target=self._follow_file, args=(path, offset), name="vynhw-port-log", daemon=True
        )
        self._thread.start()
        return True

    def _follow_file(self, path: Path, offset: int) -> None:
        pending = b""
        while True:
            last_look = self._stop.is_set()
            try:
                with open(path, "rb") as file:
                    file.seek(offset)
                    chunk = file.read()
            except OSError:
                chunk = b""
            offset += len(chunk)
            pending = self._split(pending + chunk, pass_on=False)
            if last_look:
                break
            time.sleep(_FILE_LOOK_S)
        self.lines.put(None)

    # ---- lines ----

    def _split(self, data: bytes, pass_on: bool) -> bytes:
        *complete, rest = data.split(b"\n")
        for line in complete:
            self._line(line + b"\n", pass_on)
        return rest

    def _line(self, line: bytes, pass_on: bool) -> None:
        port_log = is_port_log_line(line)
        if port_log:
            self.lines.put(line.rstrip(b"\r\n"))
        if pass_on and (self._keep or not port_log):
            _write_all(self._saved_stderr, line)


def _flush_stderr() -> None:
    try:
        sys.stderr.flush()
    except (AttributeError, ValueError, OSError):
        pass


def _write_all(fd: int, data: bytes) -> None:
    while data:
        try:
            data = data[os.write(fd, data):]
        except OSError:
            return

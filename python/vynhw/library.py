"""The Pythonic layer: :class:`Library`, one object over the process's one library."""

from __future__ import annotations

import ctypes
import os
import queue
import threading
import time
from ctypes import byref, c_char, c_int32, c_uint8, c_uint16, c_uint32
from pathlib import Path
from types import TracebackType
from typing import Callable, Iterator, List, Optional, Tuple, Type, Union

from . import _loader, _progress, _settings, raw
from ._budget import PollBudget
from .configuration import Configuration, Customize
from .errors import (
    EnginePowerCycled,
    LibraryInUseError,
    NotStartedError,
    ReadRejected,
    VynHwError,
    check,
)
from .records import Barcode, Eeprom, EventRecord, ScanTestRead, Swing

#: ``LSCHwGetDecodeResult`` waits this long for the engine's first byte.
DECODE_WAIT_S = 0.032
#: ``LSCHwGetCalibResult`` waits this long for the calibration packet's first byte.
CALIBRATION_WAIT_S = 0.010
#: On the host the trigger rests released this long between two reads, for an
#: engine that samples its trigger input (the simulated engine sees every edge).
TRIGGER_REST_S = 0.005

# No delivery is this long, so a length still holding it was not touched.
_UNTOUCHED_LENGTH = 0xFFFF
# Scan-test records are filled with this byte first, so a record whose
# Decoded still reads 0xFFFF was not reached.
_UNTOUCHED_RECORD_BYTE = 0xFF
_UNTOUCHED_DECODED = 0xFFFF
_SCAN_TEST_KIND = 2
_RING_SLOTS = 255
_LOG_ARGUMENTS = 7
_IMAGE_LIMIT = 0xFFFFFFFF
_PORT_LOG_DEBUGGER = 2
_EVENT_DOWNLOAD_BEGIN = 4155
_EVENT_DOWNLOAD_STEP = 4156
# The steps after which a download stops, before any block.
_DOWNLOAD_STOPS = {
    1: "opening the serial port failed",
    10: "the engine did not answer the transfer command with NAK",
}
_PRODUCT_NAME_CHARS = 8
_SETTINGS_PATH_CHARS = 10
_KEY_EVENT_NAME_CHARS = 23

PathLike = Union[str, "os.PathLike[str]"]
ProgressCallback = Callable[[int, int], None]

# ---- One library per process ----

_process_lock = threading.Lock()
# (process id, settings file) of the first Library of this process.
_bound: Optional[Tuple[int, Optional[str]]] = None
_started: Optional["Library"] = None


def _bind(settings: Optional[Path]) -> None:
    """Ties this process to one settings file, before the library reads any."""
    global _bound
    with _process_lock:
        if settings is None:
            named = os.environ.get(_settings.SETTINGS_VARIABLE) or None
        else:
            named = str(settings)
        if _bound is None:
            if settings is not None:
                os.environ[_settings.SETTINGS_VARIABLE] = named  # type: ignore[assignment]
            _bound = (os.getpid(), named)
            return
        pid, bound_settings = _bound
        if pid != os.getpid():
            raise LibraryInUseError(
                "this process was forked from one that had used the library: its state came "
                "along, so a fresh terminal needs a process that has not (pytest: the "
                "vynhw_terminal fixture, or the vynhw_process marker)"
            )
        if bound_settings != named:
            raise LibraryInUseError(
                f"this process uses the library with the settings {bound_settings or '(none)'}; "
                f"the library reads its settings once per process, so {named or '(none)'} "
                "needs a process of its own"
            )


def _text(buffer: "ctypes.Array[c_char]") -> str:
    return buffer.value.decode("latin-1")


def _wide_text(buffer: "ctypes.Array[c_uint16]") -> str:
    units = []
    for unit in buffer:
        if unit == 0:
            break
        units.append(unit)
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", errors="replace")


class Library:
    """The library of this process, started as a context manager.

    ``settings`` is the settings file the library runs with (it names the
    backend, the scenario or the serial device, ...); None takes the one
    ``VYNHW_SETTINGS`` names, or the library's defaults: the simulated terminal
    with its default engine. The library is one instance per process and reads
    its settings once, so a process works with one settings file: a Library
    with other settings, or a second one started while the first is, raises
    :class:`LibraryInUseError`.

    Entering calls ``LSCHwInit`` and raises :class:`VynHwError` when it
    fails; leaving calls ``LSCHwDeinit``. Every export's failing result
    raises :class:`VynHwError` with the code, the export and the library's
    meaning of the code; results that only mean "nothing yet" (no barcode in
    time, no calibration result yet) are not errors.
    """

    def __init__(self, settings: Optional[PathLike] = None) -> None:
        path = Path(settings).resolve() if settings is not None else None
        _bind(path)
        self._view = _settings.read_settings(path)
        self._lib = raw.load()
        self._running = False
        self._last_stop = 0.0

    # ---- Where and what ----

    @property
    def library_path(self) -> Path:
        """The path of the loaded libVynHw."""
        return _loader.library_path()

    @property
    def library_origin(self) -> str:
        """How it was found: ``"VYNHW_LIBRARY"``, ``"installed"`` or ``"build tree"``."""
        return _loader.library_origin()

    @property
    def settings_path(self) -> Optional[Path]:
        """The settings file the library runs with, or None."""
        return self._view.path

    @property
    def backend(self) -> str:
        """``"sim"`` (the simulated terminal) or ``"host"`` (a real serial device)."""
        return self._view.backend

    @property
    def simulated(self) -> bool:
        """Whether the library runs on the simulated terminal, in virtual time."""
        return self._view.backend == _settings.SIM

    @property
    def running(self) -> bool:
        """Whether ``LSCHwInit`` has run and ``LSCHwDeinit`` not yet."""
        return self._running

    # ---- Life cycle ----

    def start(self) -> "Library":
        """``LSCHwInit``: maps the windows and brings the engine up.

        A failed engine bring-up does not fail it (the engine is then marked as
        not working and :attr:`firmware_version` raises).
        """
        global _started
        with _process_lock:
            if _started is not None:
                raise LibraryInUseError("the library is already started in this process")
            _started = self
        try:
            check("LSCHwInit", self._lib.LSCHwInit())
        except BaseException:
            with _process_lock:
                _started = None
            raise
        self._running = True
        return self

    def stop(self) -> None:
        """``LSCHwDeinit``: powers the engine down and unmaps the register windows."""
        global _started
        if not self._running:
            return
        self._running = False
        try:
            check("LSCHwDeinit", self._lib.LSCHwDeinit())
        finally:
            with _process_lock:
                _started = None

    def __enter__(self) -> "Library":
        return self.start()

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        self.stop()

    def _need_running(self, what: str) -> None:
        if not self._running:
            raise NotStartedError(f"{what} needs LSCHwInit first: use 'with Library() as lib:'")

    def power_up(self) -> None:
        """``LSCHwPowerUp``: brings the engine up again (up to five attempts)."""
        self._need_running("power_up")
        check("LSCHwPowerUp", self._lib.LSCHwPowerUp())

    def power_down(self) -> None:
        """``LSCHwPowerDown``: powers the engine down."""
        self._need_running("power_down")
        check("LSCHwPowerDown", self._lib.LSCHwPowerDown())

    # ---- Reading ----

    def read(self, timeout: float = 2.0) -> Optional[Barcode]:
        """One read: the trigger pulled, one barcode received, the trigger released.

        Returns the barcode, or None when none came within ``timeout`` seconds
        (virtual time on the simulated terminal: a silent engine costs no real
        time). Raises :class:`ReadRejected` when the library received a barcode
        and rejected it (a wrong check character, a variant not enabled) and
        :class:`EnginePowerCycled` when the engine sent its invalid-interrupt
        packet.
        """
        self._need_running("read")
        data = (c_uint8 * raw.LscDecodeBufferSize)()
        length = c_uint16(_UNTOUCHED_LENGTH)
        symbology = c_uint32(0)
        if not self.simulated:
            rest = self._last_stop + TRIGGER_REST_S - time.monotonic()
            if rest > 0:
                time.sleep(rest)
        self._lib.LSCHwStartScan()
        try:
            budget = PollBudget(timeout, DECODE_WAIT_S, self.simulated)
            while True:
                budget.call_begins()
                result = self._lib.LSCHwGetDecodeResult(data, byref(length), byref(symbology))
                nothing = result == raw.LscResultCommFailed and length.value == _UNTOUCHED_LENGTH
                if not nothing or not budget.nothing_came():
                    break
        finally:
            self._lib.LSCHwStopScan()
            self._last_stop = time.monotonic()
        if result == raw.LscResultSuccess:
            return Barcode(symbology.value, bytes(data[: length.value]))
        if result == raw.LscResultPowerCycled:
            raise EnginePowerCycled("LSCHwGetDecodeResult", result, "the engine was power-cycled")
        if length.value != _UNTOUCHED_LENGTH:
            raise ReadRejected("LSCHwGetDecodeResult", result, "a barcode came and was rejected")
        if result == raw.LscResultCommFailed:
            return None
        raise VynHwError("LSCHwGetDecodeResult", result)

    def reads(self, count: Optional[int] = None, timeout: float = 2.0) -> Iterator[Barcode]:
        """Barcodes, one read each, until ``count`` have come (None: no limit) or a
        read finds none within ``timeout`` seconds. A rejected read raises, as in
        :meth:`read`, and ends the iteration."""
        delivered = 0
        while count is None or delivered < count:
            barcode = self.read(timeout)
            if barcode is None:
                return
            delivered += 1
            yield barcode

    def start_scan(self) -> None:
        """``LSCHwStartScan``: pulls the trigger line."""
        self._need_running("start_scan")
        self._lib.LSCHwStartScan()

    def stop_scan(self) -> None:
        """``LSCHwStopScan``: releases the trigger line."""
        self._need_running("stop_scan")
        self._lib.LSCHwStopScan()

    # ---- Configuration ----

    def default_configuration(self) -> Configuration:
        """The library's default configuration (``LSCHwGetDefaultSettings``)."""
        record = raw.LscConfiguration()
        check("LSCHwGetDefaultSettings", self._lib.LSCHwGetDefaultSettings(byref(record)))
        return Configuration.from_record(record)

    def available_digits(self) -> Configuration:
        """The allowed length ranges, in the record's layout (``LSCHwGetAvailableDigit``)."""
        record = raw.LscConfiguration()
        check("LSCHwGetAvailableDigit", self._lib.LSCHwGetAvailableDigit(byref(record)))
        return Configuration.from_record(record)

    def available_select(self) -> bytes:
        """The allowed option values, 2912 bytes (``LSCHwGetAvailableSelect``)."""
        table = (c_uint8 * raw.LscAvailableSelectSize)()
        check("LSCHwGetAvailableSelect", self._lib.LSCHwGetAvailableSelect(table))
        return bytes(table)

    def supported(self, function_id: int) -> bool:
        """Whether a listed driver function is supported (``LSCHwCheckSupportAPI``).

        An id the table does not list raises :class:`VynHwError` (101).
        """
        value = c_int32(0)
        check("LSCHwCheckSupportAPI", self._lib.LSCHwCheckSupportAPI(function_id, byref(value)))
        return value.value != raw.NotFoundValue

    def configure(self, configuration: Configuration) -> None:
        """``LSCHwSetConfiguration``: stores the configuration and uploads what changed."""
        self._need_running("configure")
        record = configuration.to_record()
        check("LSCHwSetConfiguration", self._lib.LSCHwSetConfiguration(byref(record)))

    def customize(self, customize: Customize) -> None:
        """``LSCHwSetCustomize``: stores the customize record (sent with the next upload)."""
        self._need_running("customize")
        record = raw.LscCustomize.from_buffer_copy(customize.to_bytes())
        check("LSCHwSetCustomize", self._lib.LSCHwSetCustomize(byref(record)))

    @property
    def read_twice_mode(self) -> int:
        """The read-twice mode; setting it uploads the changed parameters."""
        mode = c_int32(0)
        check("LSCHwGetReadTwiceMode", self._lib.LSCHwGetReadTwiceMode(byref(mode)))
        return mode.value

    @read_twice_mode.setter
    def read_twice_mode(self, mode: int) -> None:
        self._need_running("read_twice_mode")
        check("LSCHwSetReadTwiceMode", self._lib.LSCHwSetReadTwiceMode(mode))

    @property
    def swing(self) -> Swing:
        """The swing mode and four values (0..65535) sent with the next parameter upload."""
        words = [c_int32(0) for _ in range(5)]
        check("LSCHwGetSwing", self._lib.LSCHwGetSwing(*(byref(w) for w in words)))
        mode, *values = (w.value for w in words)
        return Swing(mode, tuple(values))  # type: ignore[arg-type]

    @swing.setter
    def swing(self, swing: Swing) -> None:
        check("LSCHwSetSwing", self._lib.LSCHwSetSwing(swing.mode, *swing.values))

    # ---- Engine firmware ----

    @property
    def firmware_version(self) -> str:
        """The revision the engine reports now (``LSCHwFWGetFirmwareVersion``, one exchange)."""
        self._need_running("firmware_version")
        buffer = (c_char * raw.LscFirmwareVersionBufferSize)()
        check("LSCHwFWGetFirmwareVersion", self._lib.LSCHwFWGetFirmwareVersion(buffer))
        return _text(buffer)

    @property
    def revision(self) -> str:
        """The revision the library read at the last bring-up ("" when none), from
        ``LSCHwGetModuleInfo``; no exchange with the engine."""
        info = raw.LscModuleInfo()
        check("LSCHwGetModuleInfo", self._lib.LSCHwGetModuleInfo(byref(info)))
        return info.Revision.decode("latin-1")

    def flash(self, image: bytes, progress: Optional[ProgressCallback] = None) -> None:
        """Replaces the engine's firmware with ``image`` (``LSCHwFWDownloadFirmware``).

        ``progress(done, total)`` is called on this thread with the image bytes
        handed over so far, as the library posts them: before every 128-byte
        block (0, 128, ...) and with the image size at the end. The values are
        read from the port log while the download runs (see
        :mod:`vynhw._progress`); where that cannot be seen, they all come when
        it has returned. A download that does not complete raises
        :class:`VynHwError` (2), saying whether it stopped before the transfer
        or the engine refused blocks (then every progress value came). Like the
        tools, an interrupt (Ctrl-C) lets the download run to its end first.
        """
        self._need_running("flash")
        data = bytes(image)
        if not data:
            raise ValueError("an empty image: the download would complete with nothing written")
        if len(data) > _IMAGE_LIMIT:
            raise ValueError(f"an image of {len(data)} bytes: the download counts in 32 bits")
        tracker = _progress.DownloadProgress(len(data), progress or (lambda done, total: None))
        result = self._download(data, tracker)
        stop_step = None if result == raw.LscResultSuccess else self._download_stop_step()
        tracker.finish(ran_to_end=stop_step is None)
        if tracker.error is not None:
            raise tracker.error
        if stop_step is None:
            detail = "the engine did not acknowledge every block and the end of transmission"
        else:
            detail = _DOWNLOAD_STOPS.get(stop_step, f"the download stopped at step {stop_step}")
        check("LSCHwFWDownloadFirmware", result, detail)

    def _download_stop_step(self) -> Optional[int]:
        """The step the last download stopped at (1 or 10), or None when it ran to its end,
        as its records in the event ring tell."""
        try:
            records = self.event_log()
        except VynHwError:
            return None
        for record in records:
            if record.code == _EVENT_DOWNLOAD_STEP and record.sub in (0, *_DOWNLOAD_STOPS):
                return record.sub or None
            if record.code == _EVENT_DOWNLOAD_BEGIN:
                break
        return None

    def _download(self, data: bytes, tracker: _progress.DownloadProgress) -> int:
        mode = c_int32(0)
        self._lib.LSCHwGetPortLog(byref(mode))
        tap = _progress.PortLogTap(self._view.debug_output, mode.value == _PORT_LOG_DEBUGGER)
        live = tap.start()
        if live:
            self._lib.LSCHwSetPortLog(_PORT_LOG_DEBUGGER)
        image = raw.byte_array(data)
        outcome: List[int] = []
        worker = threading.Thread(
            target=lambda: outcome.append(self._lib.LSCHwFWDownloadFirmware(image, len(data))),
            name="vynhw-download",
        )
        interrupted: Optional[BaseException] = None
        worker.start()
        try:
            while live:
                try:
                    line = tap.lines.get(timeout=0.05)
                except queue.Empty:
                    if not worker.is_alive():
                        break
                    continue
                except KeyboardInterrupt as error:
                    interrupted = error  # the download runs to its end first
                    continue
                tracker.port_log_line(line)  # type: ignore[arg-type]
        finally:
            while worker.is_alive():
                try:
                    worker.join()
                except KeyboardInterrupt as error:
                    interrupted = error
            if live:
                self._lib.LSCHwSetPortLog(mode.value)
                tap.stop()
                while True:
                    line = tap.lines.get()
                    if line is None:
                        break
                    tracker.port_log_line(line)
        if interrupted is not None:
            raise interrupted
        return outcome[0]

    # ---- Service functions ----

    def scan_test(self, count: int, selector: int = 1) -> List[ScanTestRead]:
        """Runs one scan test (``LSCHwScanTest``) and returns its reads.

        ``selector`` is 1 to 8; another raises :class:`VynHwError` (-2). The
        list holds the reads that came; it is shorter than ``count`` when the
        engine fell silent.
        """
        self._need_running("scan_test")
        if count < 0:
            raise ValueError(f"a scan test of {count} reads")
        if not 0 <= selector <= 0xFFFFFF:
            raise ValueError(f"selector {selector}")
        records = (raw.ScanTestResult * count)()
        # The library writes only the records it reached.
        ctypes.memset(records, _UNTOUCHED_RECORD_BYTE, ctypes.sizeof(records))
        mode = _SCAN_TEST_KIND | selector << 8
        check("LSCHwScanTest", self._lib.LSCHwScanTest(mode, count, records))
        reads = []
        for record in records:
            if record.Decoded == _UNTOUCHED_DECODED:
                break
            shown = min(record.DataLength, len(record.Data))
            reads.append(
                ScanTestRead(
                    decoded=record.Decoded == 1,
                    tail_byte=record.TailByte,
                    symbology=record.Symbology,
                    length=record.DataLength,
                    data=bytes(record.Data[:shown]),
                )
            )
        return reads

    def calibration_on(self) -> None:
        """``LSCHwLaserCalibrationOn``: calibration mode on, trigger pulled."""
        self._need_running("calibration_on")
        self._lib.LSCHwLaserCalibrationOn()

    def calibration_off(self) -> None:
        """``LSCHwLaserCalibrationOff``: trigger released, calibration mode off."""
        self._need_running("calibration_off")
        self._lib.LSCHwLaserCalibrationOff()

    def calibration_result(self) -> Optional[Tuple[int, ...]]:
        """One ``LSCHwGetCalibResult``: the twelve values, or None when none has come yet."""
        self._need_running("calibration_result")
        result = raw.CalibResult()
        code = self._lib.LSCHwGetCalibResult(byref(result))
        if code == raw.LscResultNoServiceResult:
            return None
        check("LSCHwGetCalibResult", code)
        return tuple(result.Word)

    def calibrate(self, timeout: float = 1.0) -> Tuple[int, ...]:
        """A whole laser calibration: on, results asked for until one comes, off.

        Returns the twelve values; raises :class:`VynHwError` (2) when none
        came within ``timeout`` seconds (virtual time on the simulated terminal).
        """
        self.calibration_on()
        try:
            budget = PollBudget(timeout, CALIBRATION_WAIT_S, self.simulated)
            while True:
                budget.call_begins()
                values = self.calibration_result()
                if values is not None:
                    return values
                if not budget.nothing_came():
                    raise VynHwError(
                        "LSCHwGetCalibResult",
                        raw.LscResultNoServiceResult,
                        f"no calibration result within {timeout} s",
                    )
        finally:
            self.calibration_off()

    def focus(self, position: int) -> None:
        """``LSCHwFocusStart``: hands a focus position to the focus worker."""
        self._need_running("focus")
        check("LSCHwFocusStart", self._lib.LSCHwFocusStart(position))

    @property
    def focus_pending(self) -> bool:
        """Whether a focus move is still pending (``LSCHwReadFocusSstatus``)."""
        return self._lib.LSCHwReadFocusSstatus() == 1

    def eeprom(self) -> Eeprom:
        """The EEPROM's swing block and model flag.

        Raises :class:`VynHwError` (8) when the swing block cannot be read; a
        model flag that is not set, or not readable, is ``model_flag`` False.
        """
        block = (c_uint8 * raw.LscEepromSwingParamSize)()
        check("LSCHwGetEepromSwingParam", self._lib.LSCHwGetEepromSwingParam(block))
        model = self._lib.LSCHwCheckEepromModel() == raw.LscResultSuccess
        return Eeprom(bytes(block), model)

    # ---- Event log ----

    def _slot(self, slot: int) -> Tuple[int, ...]:
        words = [c_uint32(0) for _ in range(8)]
        check("LSCHwReadLog", self._lib.LSCHwReadLog(slot, *(byref(w) for w in words)))
        return tuple(w.value for w in words)

    def event_log(self, count: Optional[int] = None) -> List[EventRecord]:
        """The event ring, newest record first (``LSCHwReadLog``), as ``vynhw log`` walks it.

        Stops at the first empty slot (an empty newest slot is stepped over),
        after ``count`` records, or after all 255. Raises :class:`VynHwError`
        (1) while the ring's window is not mapped (before ``LSCHwInit``).
        """
        newest = self._slot(0)[0]
        records: List[EventRecord] = []
        if not 1 <= newest <= _RING_SLOTS:
            return records
        limit = _RING_SLOTS if count is None else min(count, _RING_SLOTS)
        slot = newest
        for looked in range(_RING_SLOTS):
            if len(records) >= limit:
                break
            words = self._slot(slot)
            if any(words):
                records.append(EventRecord(slot, words[0], words[1:]))  # type: ignore[arg-type]
            elif looked > 0:
                break
            slot = slot - 1 if slot > 1 else _RING_SLOTS
        return records

    def write_log(self, code: int, *args: int) -> None:
        """``LSCHwWriteLog``: appends a record of the caller's (up to seven arguments)."""
        if len(args) > _LOG_ARGUMENTS:
            raise ValueError(f"{len(args)} arguments; a record holds {_LOG_ARGUMENTS}")
        words = list(args) + [0] * (_LOG_ARGUMENTS - len(args))
        check("LSCHwWriteLog", self._lib.LSCHwWriteLog(code, *words))

    @property
    def in_suspend_sequence(self) -> bool:
        """Whether the platform marks a suspend sequence (``InSuspendSequence``)."""
        return self._lib.InSuspendSequence() == 1

    # ---- Indicators ----

    def buzzer(self, pattern: int) -> None:
        """``LSCHwBuzzer``: sounds a buzzer pattern."""
        self._lib.LSCHwBuzzer(pattern)

    def led(self, led: int) -> None:
        """``LSCHwLED``: switches an indicator LED."""
        check("LSCHwLED", self._lib.LSCHwLED(led))

    def vibrator(self, on: bool) -> None:
        """``LSCHwVibrator``: switches the vibrator on or off."""
        check("LSCHwVibrator", self._lib.LSCHwVibrator(1 if on else 0))

    # ---- Serial port ----

    def send_command(self, command: bytes) -> bytes:
        """``LSCHwSendReceiveCommandData``: sends raw bytes, returns one reply packet."""
        self._need_running("send_command")
        reply = (c_uint8 * raw.LscCommandReplyBufferSize)()
        length = c_int32(0)
        data = raw.byte_array(command)
        check(
            "LSCHwSendReceiveCommandData",
            self._lib.LSCHwSendReceiveCommandData(data, len(command), reply, byref(length)),
        )
        return bytes(reply[: length.value])

    def open_serial_port(self) -> None:
        """``LSCHwOpenSerialPort``."""
        self._need_running("open_serial_port")
        check("LSCHwOpenSerialPort", self._lib.LSCHwOpenSerialPort())

    def close_serial_port(self) -> None:
        """``LSCHwCloseSerialPort``; raises (106) when the port was not open."""
        self._need_running("close_serial_port")
        check("LSCHwCloseSerialPort", self._lib.LSCHwCloseSerialPort())

    def laser_on(self) -> None:
        """``LSCHwLaserOn``: discards what the serial port received and has not read."""
        self._need_running("laser_on")
        check("LSCHwLaserOn", self._lib.LSCHwLaserOn())

    @property
    def port_log(self) -> int:
        """The port log mode: 0 off, 1 log file, 2 debugger output."""
        mode = c_int32(0)
        check("LSCHwGetPortLog", self._lib.LSCHwGetPortLog(byref(mode)))
        return mode.value

    @port_log.setter
    def port_log(self, mode: int) -> None:
        check("LSCHwSetPortLog", self._lib.LSCHwSetPortLog(mode))

    # ---- Queries ----

    @property
    def product_name(self) -> str:
        """The terminal's model name (``LSCHwGetProductName``)."""
        buffer = (c_char * _PRODUCT_NAME_CHARS)()
        check("LSCHwGetProductName", self._lib.LSCHwGetProductName(buffer))
        return _text(buffer)

    @property
    def system_settings_path(self) -> str:
        """The settings folder name (``LSCHwGetSystemSettingsPath``)."""
        buffer = (c_uint16 * _SETTINGS_PATH_CHARS)()
        check("LSCHwGetSystemSettingsPath", self._lib.LSCHwGetSystemSettingsPath(buffer))
        return _wide_text(buffer)

    @property
    def platform(self) -> int:
        """The platform indicator (``LSCHwGetPlatform``)."""
        value = c_int32(0)
        check("LSCHwGetPlatform", self._lib.LSCHwGetPlatform(byref(value)))
        return value.value

    def virtual_key(self, key_bit: int) -> int:
        """The virtual-key code of one key bit; another value raises (101)."""
        value = c_int32(0)
        check("LSCHwGetVirtualKey", self._lib.LSCHwGetVirtualKey(key_bit, byref(value)))
        return value.value

    def key_event_name(self, keys: int) -> Optional[str]:
        """The trigger-key event name when ``keys`` holds the three trigger bits, else None."""
        buffer = (c_uint16 * _KEY_EVENT_NAME_CHARS)()
        check("LSCHwGetKeyQuickEventName", self._lib.LSCHwGetKeyQuickEventName(keys, buffer))
        return _wide_text(buffer) or None

    @property
    def need_early_led(self) -> bool:
        """``LSCHwGetNeedEarlyLed``."""
        value = c_int32(0)
        check("LSCHwGetNeedEarlyLed", self._lib.LSCHwGetNeedEarlyLed(byref(value)))
        return value.value != 0

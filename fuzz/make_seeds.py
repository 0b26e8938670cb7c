#!/usr/bin/env python3
"""Writes the seed inputs of the engine-byte harnesses into corpus/.

The harnesses read their input with FuzzedDataProvider: numbers are taken
from the end of the input, byte strings from its front. A seed is therefore
laid out as the byte strings in order, followed by the numbers in the
reverse of the order in which the harness takes them. Each answer of the
engine stand-in is a flag byte (1 silent, 2 frame it, 4 hold CTS low), a
length byte and that many bytes; a late answer (flag 8) has a byte of
milliseconds after its flags.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def checksum(packet):
    total = (-sum(packet)) & 0xFFFF
    return bytes([total >> 8, total & 0xFF])


def framed(body):
    packet = bytes([len(body) + 1]) + bytes(body)
    return packet + checksum(packet)


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.numbers = []  # in the order the harness takes them

    def number(self, value, width=1):
        # ConsumeIntegral builds the value from the last byte inwards.
        for shift in range(8 * (width - 1), -8, -8):
            self.numbers.append((value >> shift) & 0xFF)

    def answer(self, body=b"", flags=2, late_ms=None):
        self.number(flags | (8 if late_ms is not None else 0))
        if late_ms is not None:
            self.number(late_ms)
        self.number(len(body))
        self.front += bytes(body)

    def raw(self, packet, late_ms=None):
        self.answer(packet, flags=0, late_ms=late_ms)

    def silent(self):
        self.answer(b"", flags=1)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.numbers))


# Reads come after the driver let the engine settle for 100 ms.
AFTER_SETTLE_MS = 150
ACK = b"\xD0\x00\x00"
REVISION = b"\xA3\x00\x00" + b"Ver. TM06J03m"
INVALID_INTERRUPT = bytes([0x05, 0xF3, 0x00, 0x00, 0xE1, 0xFE, 0x27])
TAIL = bytes(range(0xA1, 0xA9))


def decode(code_type, text):
    return b"\xF3\x00\x00" + bytes([code_type]) + text + TAIL


def bring_up(seed, acks=48):
    seed.answer(ACK)
    seed.answer(REVISION)
    for _ in range(acks):
        seed.answer(ACK)


def scan_test_plan(seed, records):
    """A scan test with selector 1 filling `records` records."""
    seed.number(0)  # scan test
    seed.number(1)  # a mode that runs
    seed.number(1)  # selector 1
    seed.number(records + 1)  # taken as -1 + n


def scan_test_answers(seed, reads):
    """The engine's side of a scan test: the format and select packets
    acknowledged, the reads after the settle, the closing packets
    acknowledged."""
    seed.answer(ACK)
    seed.raw(b"".join(framed(read) for read in reads), late_ms=AFTER_SETTLE_MS)
    seed.answer(ACK)
    seed.answer(ACK)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    seed = Seed()
    bring_up(seed)
    write("bring_up_bytes", "healthy-engine", seed.data())

    seed = Seed()
    seed.answer(decode(0x01, b"VYN42"))
    seed.silent()  # to the host's acknowledgement
    seed.raw(INVALID_INTERRUPT)
    bring_up(seed)
    seed.answer(decode(0x0B, b"4901234567894"))
    seed.silent()
    write("decode_bytes", "read-power-cycle-read", seed.data())

    # One scan test (selector 1, four records), a calibration, a focus move.
    seed = Seed()
    seed.number(2)  # three operations
    scan_test_plan(seed, 4)
    seed.number(1)  # calibration
    seed.number(3)  # focus
    seed.number(300, width=4)
    scan_test_answers(seed, [decode(0x01, b"SCAN1"), decode(0x03, b"SCAN2")])
    seed.raw(framed(ACK) + framed(b"\xF1\x00\x00" + bytes(range(1, 25))))
    seed.answer(ACK)
    seed.answer(ACK)
    seed.answer(ACK)
    write("service_bytes", "scan-test-calibration-focus", seed.data())

    # A scan-test read longer than a record's 24 data bytes, into the last
    # (and only) record.
    seed = Seed()
    seed.number(0)  # one operation
    scan_test_plan(seed, 1)
    scan_test_answers(seed, [decode(0x03, b"0123456789" * 4)])
    write("service_bytes", "scan-test-long-read", seed.data())

    seed = Seed()
    seed.number(0)  # one operation
    seed.number(2)  # pass-through
    seed.number(5)  # six bytes
    seed.front += bytes([0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55])
    seed.answer(REVISION)
    write("service_bytes", "pass-through", seed.data())

    # The engine model driven directly: powered, RTS up, the revision
    # request and the speed parameter, then a read with the trigger.
    seed = Seed()
    for value in (0, 1, 1, 0, 100, 50):  # scenario: 9600, repeat, honour, all records, times
        seed.number(value)
    engine_step(seed, "power")
    engine_step(seed, "rts")
    engine_packet(seed, b"\xA3\x04\x00")
    engine_wait(seed, 40)
    engine_packet(seed, b"\xC6\x04\x00\xFF\x9C\x11")
    engine_wait(seed, 40)
    engine_step(seed, "trigger")
    engine_wait(seed, 200)
    engine_step(seed, "trigger")
    engine_wait(seed, 40)
    write("engine_model", "revision-speed-read", seed.data())

    # A firmware download: the preparation commands, the transfer, one block
    # whose image names a revision, the end and the s-mode command.
    seed = Seed()
    for value in (0, 0, 1, 0, 100, 50):
        seed.number(value)
    engine_step(seed, "power")
    data = b"Ver. TM06J09z".ljust(128, b"\x1A")
    for command in (b"\x1BXLT!\r", b"\x1BXLT\x0F\r", b"\x1BXO\r",
                    b"\x01\x01\xFE" + data + bytes([sum(data) & 0xFF]), b"\x04", b"\x1BU*\r"):
        engine_bytes(seed, command)
        engine_wait(seed, 20)
    write("engine_model", "download", seed.data())

    # The command line: the options of a command, and words of every kind.
    seed = Seed()
    seed.number(0)  # no options beyond the usual ones
    for help_text, takes_value in (("show the usage", 0), ("print JSON", 0),
                                   ("N  how many reads", 1), ("MS  the time-out", 1),
                                   ("FILE  the scenario", 1), ("show the bytes", 0)):
        seed.front += text(help_text)
        seed.number(takes_value)
    for word in ("read", "--count", "0x0C", "--json", "--scenario=a.scn", "--timeout", "-5",
                 "--", "-h"):
        seed.front += text(word)
    write("arguments", "read-options", seed.data())


ENGINE_STEPS = {"power": 0, "trigger": 1, "rts": 2, "bytes": 4, "packet": 5, "wait": 6}


def engine_step(seed, name):
    seed.number(ENGINE_STEPS[name])


def engine_packet(seed, body):
    """A packet's body after its length byte; the harness frames it."""
    engine_step(seed, "packet")
    seed.number(len(body) - 3)  # the length counts from 3
    seed.front += body


def engine_bytes(seed, run):
    engine_step(seed, "bytes")
    seed.number(len(run), width=2)
    seed.front += run


def engine_wait(seed, ms):
    engine_step(seed, "wait")
    seed.number(ms * 4, width=2)  # quarters of a millisecond


def text(word):
    """A string as ConsumeRandomLengthString reads it: a backslash and
    another character end it."""
    return word.replace("\\", "\\\\").encode() + b"\\|"


if __name__ == "__main__":
    main()

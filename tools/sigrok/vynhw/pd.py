##
## The engine's line of a VynHw terminal, from sigrok's UART frames. Each
## side's bytes are split as the vynhw tool splits them (tools/vynhw/
## line_pieces.cpp), one byte at a time: a piece is annotated as soon as it
## is complete, and what is left when the side's line goes idle is named as
## the bytes stand. The names come from names.py, which the build writes from
## the library's own table.
##

import sigrokdecode as srd
from . import names

HOST, ENGINE = 0, 1
SIDE_NAMES = ('host', 'engine')
# The UART decoder's rxtx: 1 for its TX channel, the terminal's TXD.
SIDE_OF_RXTX = {1: HOST, 0: ENGINE}

# The length byte of a packet without data.
SHORTEST_PACKET_LENGTH = 4
# Normal parameter sends: byte 4 is 0xFF, then number/value pairs; a number
# of 0xF0 is a prefix, the next byte the number and the one after it the value.
PARAMETERS_AT = 5
EXTENDED_PREFIX = 0xF0
# Decode data: code type, data, the tail before the checksum.
CODE_TYPE_AT = 4
DATA_AT = 5
# In the scan test the engine sends one trailing byte after the data instead
# of the tail, and data beginning N R for a no-read.
SCAN_TEST_TRAILING_BYTES = 1
NO_READ = (0x4E, 0x52)
# A calibration result: twelve values, high byte first, from byte 5.
CALIBRATION_VALUES_AT = 5
CALIBRATION_VALUES = 12
# The revision text: the data of the reply to the revision request.
REVISION_TEXT_AT = 4

MORE = 'more'  # the bytes so far may begin such a piece: wait for the next


class Ann:
    HOST_PIECE, HOST_FIELD, HOST_WARNING, ENGINE_PIECE, ENGINE_FIELD, ENGINE_WARNING = range(6)
    PIECE = (HOST_PIECE, ENGINE_PIECE)
    FIELD = (HOST_FIELD, ENGINE_FIELD)
    WARNING = (HOST_WARNING, ENGINE_WARNING)


class Piece:
    def __init__(self, kind, size, name, warning=False):
        self.kind = kind
        self.size = size
        self.name = name
        self.warning = warning


def hex_of(values):
    return ' '.join('%02X' % v for v in values)


def text_of(values):
    '''Bytes as text, with what is not printable written \\xHH.'''
    out = ''
    for v in values:
        out += chr(v) if 0x20 <= v < 0x7F and v not in (0x22, 0x5C) else '\\x%02X' % v
    return '"%s"' % out


def without_checksum(packet):
    return list(packet[:-names.CHECKSUM_BYTES])


def checksum_of(values):
    return -sum(values) & 0xFFFF


def packet_name(values, side):
    '''The packet's name as the tools give it, or None when the opcode is
    not one the side sends.'''
    named = names.OPCODES.get(values[1])
    if named is None or named[side] is None:
        return None
    length = values[0]
    if (values[1] == names.OPCODE_PARAMETER_SEND and length > names.SUB_COMMAND_AT
            and len(values) > names.SUB_COMMAND_AT
            and values[names.SPECIAL_MARK_AT] == names.SPECIAL_MARK):
        sub = values[names.SUB_COMMAND_AT]
        sub_name = names.SUB_COMMANDS.get(sub)
        if sub_name:
            return 'special command %02X (%s)' % (sub, sub_name)
        return 'special command %02X' % sub
    return named[side]


# Each matcher looks at the bytes from a piece's first one: None when they
# cannot be such a piece, MORE when more bytes could make them one, else the
# piece. `ended`: no more bytes will follow these (the side went idle).

def match_packet(values, side, ended):
    if values[0] < SHORTEST_PACKET_LENGTH:
        return None
    if len(values) < 2:
        return None if ended else MORE
    name = packet_name(values, side)
    if name is None:
        return None
    whole = values[0] + names.CHECKSUM_BYTES
    if len(values) >= whole:
        intact = checksum_of(values[:values[0]]) == (values[whole - 2] << 8 | values[whole - 1])
        return Piece('packet', whole, name + ('' if intact else ', bad checksum'))
    if not ended:
        return MORE
    return Piece('short', len(values), name + ', cut short', warning=True)


def match_escape(values, side, ended):
    could = False
    for command, name in names.ESCAPE_COMMANDS:
        head = bytes(values[:len(command)])
        if not command.startswith(head):
            continue
        if len(head) == len(command):
            return Piece('escape', len(command), name)
        could = True
    return MORE if could and not ended else None


def match_block(values, side, ended):
    if values[0] != names.SOH:
        return None
    if len(values) < names.BLOCK_BYTES:
        return MORE if not ended else Piece('short', len(values), 'block, cut short', warning=True)
    number, complement = values[1], values[2]
    data = values[names.BLOCK_HEADER_BYTES:names.BLOCK_HEADER_BYTES + names.BLOCK_DATA_BYTES]
    name = 'block %d' % number
    if complement != 0xFF - number:
        name += ', bad complement'
    if values[names.BLOCK_BYTES - 1] != sum(data) & 0xFF:
        name += ', bad checksum'
    return Piece('block', names.BLOCK_BYTES, name)


def match_control(values, side, ended):
    name = names.CONTROL_BYTES.get(values[0])
    return Piece('control', 1, name) if name else None


# Tried in this order, as the tools try them.
MATCHERS = (match_packet, match_escape, match_block, match_control)


def classify(values, side, ended):
    for matcher in MATCHERS:
        piece = matcher(values, side, ended)
        if piece is not None:
            return piece
    return None


class Side:
    def __init__(self, side):
        self.side = side
        self.pending = []    # (value, ss, es) of bytes that begin no piece yet
        self.unknown = []    # bytes that begin nothing known, back to back
        self.misframed = []  # frames with a framing error, back to back


class Decoder(srd.Decoder):
    api_version = 3
    id = 'vynhw'
    name = 'VynHw'
    longname = 'VynHw scan engine line'
    desc = 'Packets, escape commands and XMODEM blocks between a VynHw terminal and its engine.'
    license = 'other'
    inputs = ['uart']
    outputs = []
    tags = ['Embedded/industrial']
    annotations = (
        ('host-piece', 'Host packets, commands and blocks'),
        ('host-field', 'Host fields'),
        ('host-warning', 'Host warnings'),
        ('engine-piece', 'Engine packets and answers'),
        ('engine-field', 'Engine fields'),
        ('engine-warning', 'Engine warnings'),
    )
    annotation_rows = (
        ('host', 'Host', (Ann.HOST_PIECE,)),
        ('host-fields', 'Host fields', (Ann.HOST_FIELD,)),
        ('engine', 'Engine', (Ann.ENGINE_PIECE,)),
        ('engine-fields', 'Engine fields', (Ann.ENGINE_FIELD,)),
        ('warnings', 'Warnings', (Ann.HOST_WARNING, Ann.ENGINE_WARNING)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.sides = (Side(HOST), Side(ENGINE))
        self.scan_test = False

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    # ---- the UART's frames ----

    def decode(self, ss, es, data):
        ptype, rxtx, pdata = data
        side = self.sides[SIDE_OF_RXTX.get(rxtx, ENGINE)]
        if ptype == 'FRAME':
            value, valid = pdata
            if valid:
                self.put_misframed(side)
                side.pending.append((value, ss, es))
                self.take(side, ended=False)
            else:
                self.take(side, ended=True)
                side.misframed.append((value, ss, es))
        elif ptype == 'IDLE':
            self.take(side, ended=True)
            self.put_misframed(side)
        elif ptype == 'BREAK':
            self.take(side, ended=True)
            self.put_misframed(side)
            self.put(ss, es, self.out_ann, [Ann.WARNING[side.side], [
                '%s: break' % SIDE_NAMES[side.side], 'break', 'B']])

    def take(self, side, ended):
        '''Annotates every piece the pending bytes hold.'''
        while side.pending:
            values = [v for v, _, _ in side.pending]
            piece = classify(values, side.side, ended)
            if piece == MORE:
                return
            if piece is None:
                side.unknown.append(side.pending.pop(0))
                continue
            self.put_unknown(side)
            frames = side.pending[:piece.size]
            del side.pending[:piece.size]
            self.put_piece(side, piece, frames)
        if ended:
            self.put_unknown(side)

    # ---- annotations ----

    def put_frames(self, cls, frames, texts):
        self.put(frames[0][1], frames[-1][2], self.out_ann, [cls, texts])

    def put_named(self, cls, side, frames, name):
        '''One piece: "host: revision request: 04 A3 04 00 FF 55".'''
        values = [v for v, _, _ in frames]
        self.put_frames(cls, frames, ['%s: %s: %s' % (SIDE_NAMES[side.side], name, hex_of(values)),
                                      name])

    def put_unknown(self, side):
        if side.unknown:
            self.put_named(Ann.WARNING[side.side], side, side.unknown, 'unknown bytes')
            side.unknown = []

    def put_misframed(self, side):
        if side.misframed:
            self.put_named(Ann.WARNING[side.side], side, side.misframed, 'misframed bytes')
            side.misframed = []

    def put_field(self, side, frames, *texts):
        self.put_frames(Ann.FIELD[side.side], frames, list(texts))

    def put_piece(self, side, piece, frames):
        cls = Ann.WARNING[side.side] if piece.warning else Ann.PIECE[side.side]
        self.put_named(cls, side, frames, piece.name)
        values = [v for v, _, _ in frames]
        if piece.kind == 'packet':
            self.put_packet_fields(side, frames, values)
        elif piece.kind == 'block':
            self.put_block_fields(side, frames, values)

    def put_packet_fields(self, side, frames, values):
        length = values[0]
        self.put_field(side, frames[:1], 'length %d' % length, '%d' % length)
        body = {
            names.OPCODE_PARAMETER_SEND: self.parameter_fields,
            names.OPCODE_ACK: self.acknowledgement_fields,
            names.OPCODE_REVISION: self.revision_fields,
            names.OPCODE_DECODE_DATA: self.decode_fields,
            names.OPCODE_CALIBRATION_RESULT: self.calibration_fields,
        }.get(values[1])
        if body:
            body(side, frames[:length], values[:length])
        expected = checksum_of(values[:length])
        got = values[length] << 8 | values[length + 1]
        if got == expected:
            self.put_field(side, frames[length:], 'checksum %04X good' % got, 'good')
        else:
            self.put_field(side, frames[length:],
                           'checksum %04X bad, expected %04X' % (got, expected), 'bad')

    def parameter_fields(self, side, frames, values):
        if bytes(values) == names.SCAN_TEST_FORMAT:
            self.scan_test = True
        elif bytes(values) == names.SCAN_TEST_RESTORE:
            self.scan_test = False
        if len(values) > names.SUB_COMMAND_AT and values[names.SPECIAL_MARK_AT] == names.SPECIAL_MARK:
            at = names.SUB_COMMAND_AT
            self.put_field(side, frames[at:at + 1], packet_name(values, side.side))
            if len(values) > at + 1:
                self.put_field(side, frames[at + 1:], 'arguments %s' % hex_of(values[at + 1:]))
            return
        speed = ': the engine moves to 115200 bit/s' if bytes(values) == names.BAUDRATE_COMMAND else ''
        at = PARAMETERS_AT
        while at < len(values):
            prefix = values[at] == EXTENDED_PREFIX
            width = 3 if prefix else 2
            pair = values[at:at + width]
            if len(pair) < width:
                self.put_field(side, frames[at:], 'unpaired bytes %s' % hex_of(pair))
                return
            number = 'F0 %02X' % pair[1] if prefix else '%02X' % pair[0]
            self.put_field(side, frames[at:at + width],
                           'parameter %s = %02X%s' % (number, pair[-1], speed),
                           '%s = %02X' % (number, pair[-1]))
            at += width

    def acknowledgement_fields(self, side, frames, values):
        header = frames[1:]  # after the length byte
        if side.side == HOST and values == without_checksum(names.HOST_ACK):
            self.put_field(side, header, 'host acknowledgement: the decode data was taken', 'host ACK')
        elif side.side == ENGINE and values == without_checksum(names.MDL_ACK):
            self.put_field(side, header, 'engine acknowledgement', 'ACK')
        else:
            self.put_field(side, header, 'another acknowledgement: source %02X, status %02X'
                           % (values[2], values[3]), 'other ACK')

    def revision_fields(self, side, frames, values):
        if side.side == ENGINE and len(values) > REVISION_TEXT_AT:
            text = text_of(values[REVISION_TEXT_AT:])
            self.put_field(side, frames[REVISION_TEXT_AT:], 'revision %s' % text, text)

    def decode_fields(self, side, frames, values):
        if values == without_checksum(names.INVALID_INTERRUPT):
            self.put_field(side, frames[1:], 'invalid interrupt', 'invalid')
            return
        if len(values) <= CODE_TYPE_AT:
            return
        code_type = values[CODE_TYPE_AT]
        trailing = SCAN_TEST_TRAILING_BYTES if self.scan_test else names.DECODE_TAIL_BYTES
        end = max(DATA_AT, len(values) - trailing)
        data = values[DATA_AT:end]
        if self.scan_test and tuple(data[:len(NO_READ)]) == NO_READ:
            what = 'scan test: no read'
        else:
            what = '%scode type %02X, data %s' % (
                'scan test: ' if self.scan_test else '', code_type, text_of(data))
        self.put_field(side, frames[CODE_TYPE_AT:end], what, text_of(data))
        if end < len(values):
            label = 'trailing byte' if self.scan_test else 'tail'
            self.put_field(side, frames[end:], '%s %s' % (label, hex_of(values[end:])))

    def calibration_fields(self, side, frames, values):
        at, end = CALIBRATION_VALUES_AT, CALIBRATION_VALUES_AT + 2 * CALIBRATION_VALUES
        if side.side != ENGINE or len(values) < end:
            return
        words = [values[i] << 8 | values[i + 1] for i in range(at, end, 2)]
        self.put_field(side, frames[at:end], 'values %s' % ' '.join('%d' % w for w in words))

    def put_block_fields(self, side, frames, values):
        number, complement = values[1], values[2]
        self.put_field(side, frames[1:2], 'block number %d' % number, '%d' % number)
        if complement == 0xFF - number:
            self.put_field(side, frames[2:3], 'complement %02X good' % complement, 'good')
        else:
            self.put_field(side, frames[2:3], 'complement %02X bad, expected %02X'
                           % (complement, 0xFF - number), 'bad')
        data_end = names.BLOCK_HEADER_BYTES + names.BLOCK_DATA_BYTES
        self.put_field(side, frames[names.BLOCK_HEADER_BYTES:data_end],
                       '%d data bytes' % names.BLOCK_DATA_BYTES)
        expected = sum(values[names.BLOCK_HEADER_BYTES:data_end]) & 0xFF
        got = values[data_end]
        if got == expected:
            self.put_field(side, frames[data_end:], 'checksum %02X good' % got, 'good')
        else:
            self.put_field(side, frames[data_end:], 'checksum %02X bad, expected %02X'
                           % (got, expected), 'bad')

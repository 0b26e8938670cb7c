'''
The line between a VynHw terminal and its laser scan engine, stacked on
sigrok's UART decoder (8N1; its TX channel is the terminal's transmit line,
TXD, to the engine; its RX channel the engine's, RXD).

It names the engine's packets by opcode, with their length, their checksum
(and the value expected when it is wrong) and the fields that matter: the
parameters of an upload, special commands, the revision text, the decode
data with its code type, the acknowledgements. In a firmware download it
names the escape commands, the XMODEM blocks (number, complement and
checksum checked), ACK, NAK and EOT. Bytes with a framing error, bytes that
begin nothing known and packets cut short are marked in a row of their own.

The line runs at 9600 and at 115200 bit/s; one UART decoder reads one
speed. A trace of the simulated terminal carries TXD and RXD once more for
each speed (txd_9600, rxd_9600, txd_115200, rxd_115200): stack one UART and
this decoder on each pair. A capture at one speed needs one stack; bytes
sent at the other speed show as framing errors.

RTS and CTS: the vynhw_handshake decoder, on those two channels.
'''

from .pd import Decoder

'''
The RTS/CTS handshake of a VynHw terminal with its laser scan engine: for
each time the terminal raises RTS, how long the engine took to raise CTS (or
that it never did while RTS was up), and how long RTS stayed up.

A decoder of its own beside vynhw, because a decoder stacked on the UART
decoder sees its frames only, not the other lines of the capture.
'''

from .pd import Decoder

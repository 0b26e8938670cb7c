##
## The RTS/CTS handshake that frames every transmission of a VynHw terminal
## to its engine: the terminal raises RTS and waits for the engine's CTS,
## sends, and drops RTS once its bytes have left.
##

import sigrokdecode as srd

RTS, CTS = 0, 1


class SamplerateError(Exception):
    pass


class Decoder(srd.Decoder):
    api_version = 3
    id = 'vynhw_handshake'
    name = 'VynHw handshake'
    longname = 'VynHw RTS/CTS handshake'
    desc = 'How long the scan engine of a VynHw terminal takes to answer RTS with CTS.'
    license = 'other'
    inputs = ['logic']
    outputs = []
    tags = ['Embedded/industrial']
    channels = (
        {'id': 'rts', 'name': 'RTS', 'desc': 'Request to send, from the terminal'},
        {'id': 'cts', 'name': 'CTS', 'desc': 'Clear to send, from the engine'},
    )
    annotations = (
        ('cts-wait', 'CTS waits'),
        ('no-cts', 'No CTS'),
        ('rts', 'RTS raised'),
    )
    annotation_rows = (
        ('waits', 'CTS waits', (0, 1)),
        ('rts', 'RTS', (2,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def ms(self, since):
        return '%.3f ms' % ((self.samplenum - since) * 1000.0 / self.samplerate)

    def decode(self):
        if not self.samplerate:
            raise SamplerateError('Cannot decode without samplerate.')
        while True:
            _, cts = self.wait({RTS: 'r'})
            raised = self.samplenum
            if cts:
                self.put(raised, raised, self.out_ann, [0, ['CTS already up', 'up']])
            else:
                self.wait([{CTS: 'r'}, {RTS: 'f'}])
                took = self.ms(raised)
                if self.matched[0]:
                    self.put(raised, self.samplenum, self.out_ann,
                             [0, ['CTS after %s' % took, took]])
                else:
                    self.put(raised, self.samplenum, self.out_ann,
                             [1, ['no CTS while RTS was up (%s)' % took, 'no CTS']])
                if self.matched[1]:
                    self.put_rts(raised)
                    continue
            self.wait({RTS: 'f'})
            self.put_rts(raised)

    def put_rts(self, raised):
        took = self.ms(raised)
        self.put(raised, self.samplenum, self.out_ann, [2, ['RTS up %s' % took, took]])

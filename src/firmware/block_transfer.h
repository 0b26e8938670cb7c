// One block of the firmware image, sent and answered.
#pragma once

#include <cstdint>

#include "firmware/download_commands.h"

namespace vyn {

// Fills `block` with SOH, the low byte of `number`, its one's complement,
// `length` (1 to 128) bytes of `data` with 0x1A after them, and the sum of
// the 128 data bytes modulo 256.
void BuildDownloadBlock(const uint8_t* data, uint32_t length, uint32_t number,
                        uint8_t (&block)[kBlockBytes]);

// Sends the block and reads the engine's one-byte answer (5000 ms time-out).
// True only for ACK; NAK, any other byte, nothing, or a failed send or read
// are false. The block is never sent again here.
bool TranceiveBlockDnld(const uint8_t* data, uint32_t length, uint32_t number);

}  // namespace vyn

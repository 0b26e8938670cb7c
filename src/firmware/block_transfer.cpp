/*
 * Frames up to 128 image bytes as a fixed 132-byte block, sends it and reduces the engine's
 * one-byte answer to true or false.
 */
#include "firmware/block_transfer.h"

#include <cstring>

#include "serial/transfer.h"

namespace vyn {

namespace {

constexpr uint8_t kLowByteMask = 0xFF;

uint8_t BlockChecksum(const uint8_t* data) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kBlockDataBytes; ++i) sum += data[i];
  return static_cast<uint8_t>(sum & kLowByteMask);
}

}  // namespace

void BuildDownloadBlock(const uint8_t* data, uint32_t length, uint32_t number,
                        uint8_t (&block)[kBlockBytes]) {
  // A larger length would overrun the block and make the unsigned fill size below wrap round.
  if (length > kBlockDataBytes) length = kBlockDataBytes;
  const auto low = static_cast<uint8_t>(number & kLowByteMask);
  block[0] = kSoh;
  block[1] = low;
  // Number 257 gives low byte 0x01 and complement 0xFE.
  block[2] = static_cast<uint8_t>(kLowByteMask - low);
  uint8_t* payload = block + kBlockHeaderBytes;
  std::memcpy(payload, data, length);
  std::memset(payload + length, kBlockFill, kBlockDataBytes - length);
  // The sum covers the fill too, so the padding has to be in place first.
  block[kBlockBytes - 1] = BlockChecksum(payload);
}

bool TranceiveBlockDnld(const uint8_t* data, uint32_t length, uint32_t number) {
  uint8_t block[kBlockBytes];
  BuildDownloadBlock(data, length, number, block);
  if (!SerSend(block, kBlockBytes)) return false;
  uint8_t answer[1] = {};
  if (!SerReceiveDnld(answer, 1)) return false;
  return answer[0] == kAck;
}

}  // namespace vyn

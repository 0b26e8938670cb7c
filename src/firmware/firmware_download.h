// Replacing the engine's firmware: the engine is powered, put into its
// download mode by escape commands at 9600 and 115200 bit/s, receives the
// image as 128-byte blocks with an 8-bit checksum, and is switched back to
// its normal mode and powered off again.
#pragma once

#include <cstdint>

namespace vyn {

// Up to this many bytes answer the transfer command.
inline constexpr uint32_t kDownloadReplyBytes = 10;
// The end of transmission is tried this often, this far apart.
inline constexpr int kEotTries = 10;
inline constexpr uint32_t kEotIntervalMs = 50;

enum class DownloadOutcome : uint8_t {
  // The port could not be opened, or the engine did not answer the transfer
  // command with NAK; the engine stays powered.
  kNotStarted,
  // The transfer ran to its end, but a block or the end of transmission went
  // unacknowledged: the engine may hold a truncated image.
  kUnacknowledged,
  // Every block and the end of transmission were acknowledged.
  kAcknowledged,
};

DownloadOutcome DownloadFirmware(const uint8_t* image, uint32_t size);

}  // namespace vyn

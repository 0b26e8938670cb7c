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

// True when the transfer ran to its end, also when blocks or the end of
// transmission went unacknowledged; false when the port could not be opened
// or the engine did not answer the transfer command with NAK. After a false
// result the engine stays powered.
bool DownloadFirmware(const uint8_t* image, uint32_t size);

}  // namespace vyn

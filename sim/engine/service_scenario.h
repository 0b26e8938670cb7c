// What a test or a scenario file can choose about the engine's two service
// modes: the reads it reports in scan-test mode and the values it reports in
// calibration mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyn::engine {

inline constexpr uint64_t kServiceNsPerMs = 1'000'000;

// One read of the scan test: the engine's code type, the data (the letters
// N, R for a no-read) and the byte it sends after the data.
struct ScanTestRead {
  uint8_t code_type = 0;
  std::vector<uint8_t> data;
  uint8_t trailing = 0;

  static ScanTestRead NoRead() { return {0x00, {'N', 'R'}, 0x00}; }
  bool operator==(const ScanTestRead&) const = default;
};

// A read packet is its data and six more bytes before the checksum; its
// length byte must stay within one byte.
inline constexpr size_t kLongestScanTestData = 255 - 6;

struct ScanTestScenario {
  // Reported in order, one per interval while the trigger is pulled; an
  // empty list reports a no-read every time.
  std::vector<ScanTestRead> reads;
  // After the last read, start again from the first; otherwise fall silent.
  bool repeat = true;
  // From the trigger pull to the first read, and between two reads.
  uint64_t interval_ns = 100 * kServiceNsPerMs;
};

inline constexpr size_t kCalibrationValueCount = 12;
// The length byte of a packet that carries all twelve values.
inline constexpr uint8_t kFullCalibrationLength = 5 + 2 * kCalibrationValueCount;

struct CalibrationScenario {
  std::array<uint16_t, kCalibrationValueCount> values = {0x0201, 0x0203, 0x01FE, 0x0200,
                                                         0x03F8, 0x0402, 0x03E9, 0x03F1,
                                                         0x012C, 0x0136, 0x0127, 0x0131};
  // The packet's length byte: below 29 the packet is cut short, above it
  // zero bytes follow the values. At least 4.
  uint8_t length = kFullCalibrationLength;
  // From the trigger pull to the first result, and between two results.
  uint64_t interval_ns = 50 * kServiceNsPerMs;
};

}  // namespace vyn::engine

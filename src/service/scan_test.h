// The scan test: the engine is switched into its test read mode, the trigger
// is pulled, and each read the engine reports is taken straight from the
// serial port into a ScanTestResult, without acknowledgement, verification or
// editing. Afterwards the engine gets fixed closing parameters (0x9F = 1,
// 0x89 = 2), whatever the configuration had set; the command table is not
// told.
#pragma once

#include <cstdint>

#include "VynHw.h"

namespace vyn {

// The packets of the test, without their checksum.
// Parameter 0x9F := 0 and 0x89 := 0: the engine's test read mode.
inline constexpr uint8_t ScanTestFormatPacket[] = {0x09, 0xC6, 0x04, 0x00, 0xFF,
                                                   0x9F, 0x00, 0x89, 0x00};
// Special command 0x19 with 0x28 and b, b = 1 << (selector - 1) in the last byte.
inline constexpr uint8_t ScanTestSelectPacket[] = {0x09, 0xC6, 0x00, 0x00, 0x00,
                                                   0x4F, 0x19, 0x28, 0x00};
inline constexpr uint32_t kScanTestSelectorOffset = 8;
// Special command 0x19 with 0x40 and 0x00.
inline constexpr uint8_t ScanTestDeselectPacket[] = {0x09, 0xC6, 0x00, 0x00, 0x00,
                                                     0x4F, 0x19, 0x40, 0x00};
// Parameter 0x9F := 1 and 0x89 := 2.
inline constexpr uint8_t ScanTestRestorePacket[] = {0x09, 0xC6, 0x04, 0x00, 0xFF,
                                                    0x9F, 0x01, 0x89, 0x02};

// The mode word of LSCHwScanTest: the test kind in bits 0-3 (only this one
// is run), the selector 1..8 in bits 8-11.
inline constexpr uint32_t kScanTestKind = 2;
inline constexpr uint32_t kScanTestKindMask = 0xF;
inline constexpr uint32_t kScanTestSelectorShift = 8;
inline constexpr uint32_t kScanTestSelectorMask = 0xF;
inline constexpr uint32_t kLastScanTestSelector = 8;

// The pause after each packet of the test, and after the reads.
inline constexpr uint32_t kScanTestSettleMs = 100;

inline constexpr uint32_t kScanTestDataBytes = sizeof(ScanTestResult::Data);

// Runs the whole test with `selector` (1..8), filling up to `count` records.
// A failed receive ends the reads; the records from there on stay as they
// were. Failed sends are ignored. Always true.
bool RunScanTest(uint32_t selector, int32_t count, ScanTestResult* results);

}  // namespace vyn

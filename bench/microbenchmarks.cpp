// Microbenchmarks of the pure functions on a barcode's road, where a slowdown
// would be felt on every read or upload. scripts/test-bench.sh runs them
// briefly in CI, so that they keep building; run them for real with
//   build/release/bench/vynhw_microbench
#include <benchmark/benchmark.h>

#include <cstring>

#include "VynHw.h"
#include "board/event_log.h"
#include "config/translate_configuration.h"
#include "decode/check_characters.h"
#include "decode/data_edit.h"
#include "decode/symbology.h"
#include "interface/driver_reset.h"
#include "interface/driver_state.h"
#include "protocol/packet.h"

namespace vyn {
namespace {

LscConfiguration DefaultConfiguration() {
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  return configuration;
}

void BM_Checksum(benchmark::State& state) {
  // The values wrap at 256, so packet[7] is 259 - 256 = 3.
  uint8_t packet[64];
  for (size_t i = 0; i < sizeof packet; ++i) packet[i] = static_cast<uint8_t>(i * 37);
  // This first byte doubles as the length argument in the loop; 62 keeps that length inside the
  // 64-byte array.
  packet[0] = 62;
  uint8_t high = 0;
  uint8_t low = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(MdlChecksum(packet, packet[0], &high, &low));
  }
}
BENCHMARK(BM_Checksum);

void BM_TranslateConfiguration(benchmark::State& state) {
  // Clears whatever driver state an earlier benchmark left, so the result does not depend on the
  // order they run in.
  ResetDriverState();
  const LscConfiguration configuration = DefaultConfiguration();
  // Static storage starts zeroed, so the customization holds no stray stack values.
  static LscCustomize customize;
  const uint8_t swing[kSwingParamBytes] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(TranslateConfiguration(configuration, customize, swing, 0));
  }
}
BENCHMARK(BM_TranslateConfiguration);

void BM_CheckCharacters(benchmark::State& state) {
  // A valid EAN-13: the weighted sum of the first twelve digits is 29 + 3 * 29 = 116, and 4 brings
  // it to 120. The calls pass sizeof minus 1 (13 of 14 bytes) to leave out the terminating zero.
  static const uint8_t kEan[] = "4912345678904";
  static const uint8_t kCodabar[] = "A40156B";
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckMod10(kEan, sizeof kEan - 1));
    benchmark::DoNotOptimize(CheckMod7(kEan, sizeof kEan - 1));
    benchmark::DoNotOptimize(CheckCodabar(kCodabar, sizeof kCodabar - 1));
  }
}
BENCHMARK(BM_CheckCharacters);

void BM_DataEdit(benchmark::State& state) {
  const LscConfiguration configuration = DefaultConfiguration();
  static const char kBarcode[] = "4912345678904";
  for (auto _ : state) {
    // DataEdit gets writable pointers to the data, length and symbology, so all three are set up
    // again in each iteration; otherwise later rounds could start from edited output. The reported
    // time includes this setup.
    uint8_t data[LscDecodeBufferSize];
    std::memcpy(data, kBarcode, sizeof kBarcode - 1);
    uint16_t length = sizeof kBarcode - 1;
    uint32_t symbology = ConvertSymbology(0x08);
    benchmark::DoNotOptimize(DataEdit(&configuration, &symbology, data, &length));
  }
}
BENCHMARK(BM_DataEdit);

void BM_ConvertSymbology(benchmark::State& state) {
  for (auto _ : state) {
    // One iteration covers all 256 codes, so the reported time is for 256 conversions. The counter
    // is wider than a byte because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (uint32_t code = 0; code < 256; ++code) {
      benchmark::DoNotOptimize(ConvertSymbology(static_cast<uint8_t>(code)));
    }
  }
}
BENCHMARK(BM_ConvertSymbology);

void BM_EventLogWrite(benchmark::State& state) {
  ResetDriverState();
  alignas(8) static uint8_t window[0x8000];
  g_state.EventLogWindow = window;
  for (auto _ : state) LogEvent(4111, 1, 2, 3, 4, 5, 6, 7);
  // Detaches the window, so that the shared driver state does not keep pointing at this
  // benchmark's buffer.
  g_state.EventLogWindow = nullptr;
}
BENCHMARK(BM_EventLogWrite);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();

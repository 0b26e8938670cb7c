/* A C program linked with libVynHw.so, the way a reader library uses it, for
 * the instruction counts of docs/performance.md: what reaches the driver
 * through the shared library's exports (and its dynamic linking) rather than
 * through the static library the other benchmarks link.
 *   vynhw_so_caller decodes N   N decodes after 5,000 to warm up
 * The settings (VYNHW_SETTINGS) choose the terminal; scripts/bench.sh gives
 * it the simulated one with a barcode that repeats. Exit status 0 when every
 * decode delivered its barcode. */
#include <VynHw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWarmUpDecodes = 5000, kPolls = 40 };

/* A decode as vynhw read makes it: the trigger pulled, the result asked for
 * again at once until the barcode comes, the trigger released. */
static __attribute__((noinline)) int DecodeOnce(void) {
  uint8_t data[LscDecodeBufferSize];
  uint16_t length = 0;
  uint32_t symbology = 0;
  int32_t result = LscResultCommFailed;
  int poll;
  LSCHwStartScan();
  for (poll = 0; poll < kPolls && result != LscResultSuccess; ++poll) {
    result = LSCHwGetDecodeResult(data, &length, &symbology);
  }
  LSCHwStopScan();
  return result == LscResultSuccess;
}

/* The loop the instruction counts collect (--toggle-collect=RunDecodes). */
__attribute__((noinline)) unsigned RunDecodes(unsigned count) {
  unsigned delivered = 0;
  unsigned i;
  for (i = 0; i < count; ++i) delivered += (unsigned)DecodeOnce();
  return delivered;
}

/* Until every bounded record of the terminal has filled, outside the loop
 * that is measured. */
static __attribute__((noinline)) void WarmUp(unsigned count) {
  unsigned i;
  for (i = 0; i < count; ++i) DecodeOnce();
}

int main(int argc, char** argv) {
  LscConfiguration configuration;
  unsigned count;
  unsigned delivered;
  if (argc != 3 || strcmp(argv[1], "decodes") != 0 || atoi(argv[2]) <= 0) {
    fputs("usage: vynhw_so_caller decodes N\n", stderr);
    return 2;
  }
  count = (unsigned)atoi(argv[2]);
  if (LSCHwInit() != LscResultSuccess) return 1;
  LSCHwGetDefaultSettings(&configuration);
  if (LSCHwSetConfiguration(&configuration) != LscResultSuccess) return 1;
  WarmUp(kWarmUpDecodes);
  delivered = RunDecodes(count);
  printf("decodes %u delivered %u\n", count, delivered);
  LSCHwDeinit();
  return delivered == count ? 0 : 1;
}

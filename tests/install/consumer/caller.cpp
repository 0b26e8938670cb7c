// A C++ caller of the installed library, found with find_package: starts it
// on the simulated terminal, reads one barcode and prints it as
// "read RESULT SYMBOLOGY DATA". Exit status 0 when the start and the read
// succeeded.
#include <VynHw.h>

#include <cstdio>
#include <string>

constexpr int kAttempts = 40;

int main() {
  if (LSCHwInit() != LscResultSuccess) return 1;
  LscConfiguration configuration{};
  LSCHwGetDefaultSettings(&configuration);
  if (LSCHwSetConfiguration(&configuration) != LscResultSuccess) return 2;
  uint8_t data[LscDecodeBufferSize] = {};
  uint16_t length = 0;
  uint32_t symbology = 0;
  LSCHwStartScan();
  // as a reader does: ask again until a barcode came, within bounds
  int32_t result = LscResultCommFailed;
  for (int attempt = 0; attempt < kAttempts && result != LscResultSuccess; ++attempt) {
    result = LSCHwGetDecodeResult(data, &length, &symbology);
  }
  LSCHwStopScan();
  LSCHwDeinit();
  const std::string text(reinterpret_cast<const char*>(data), length);
  std::printf("read %d %u %s\n", static_cast<int>(result), static_cast<unsigned>(symbology),
              text.c_str());
  return result == LscResultSuccess ? 0 : 4;
}

/* A C99 caller of the installed library: starts it on the simulated terminal,
 * reads one barcode and prints it as "read RESULT SYMBOLOGY DATA". Exit
 * status 0 when the start and the read succeeded. */
#include <VynHw.h>
#include <stdio.h>

enum { kAttempts = 40 };

int main(void) {
    LscConfiguration configuration;
    uint8_t data[LscDecodeBufferSize + 1] = {0};
    uint16_t length = 0;
    uint32_t symbology = 0;
    int32_t result = LscResultCommFailed;
    int attempt;

    if (LSCHwInit() != LscResultSuccess) return 1;
    LSCHwGetDefaultSettings(&configuration);
    if (LSCHwSetConfiguration(&configuration) != LscResultSuccess) return 2;
    LSCHwStartScan();
    /* as a reader does: ask again until a barcode came, within bounds */
    for (attempt = 0; attempt < kAttempts && result != LscResultSuccess; ++attempt) {
        result = LSCHwGetDecodeResult(data, &length, &symbology);
    }
    LSCHwStopScan();
    /* a do-nothing export, called with arguments as a C caller may */
    if (LSCHwGetGainControl(1, &length) != LscResultSuccess) return 3;
    LSCHwDeinit();
    printf("read %d %u %.*s\n", (int)result, (unsigned)symbology, (int)length, (const char*)data);
    return result == LscResultSuccess ? 0 : 4;
}

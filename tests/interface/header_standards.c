/* Compiled once for each C standard (VYNHW_CHECK names the copy): the header
 * must stay warning-free in each, and a do-nothing export must take arguments
 * in each. Returns how many checks failed. */
#include "VynHw.h"

int VYNHW_CHECK(void) {
    int32_t value = 0;
    uint8_t product[LscProductNameSize] = {0};
    int failures = 0;

    failures += LSCHwGetPlatform(&value) != LscResultSuccess || value != 1;
    failures += LSCHwGetProductName((char*)product) != LscResultSuccess || product[0] == 0;
    failures += LSCHwGetGainControl(1, &value) != LscResultSuccess;
    failures += LSCHwSetBlink(1, 2, 3) != LscResultSuccess;
    failures += LSCHwClearScanTestData() != LscResultSuccess;
    return failures;
}

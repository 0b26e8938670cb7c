// Compiled once for each C++ standard (VYNHW_CHECK names the copy): the
// header must stay warning-free in each. Returns how many checks failed.
#include "VynHw.h"

extern "C" int VYNHW_CHECK(void);

int VYNHW_CHECK(void) {
  int32_t value = 0;
  char product[LscProductNameSize] = {};
  int failures = 0;

  failures += LSCHwGetPlatform(&value) != LscResultSuccess || value != 1;
  failures += LSCHwGetProductName(product) != LscResultSuccess || product[0] == 0;
  failures += LSCHwClearScanTestData() != LscResultSuccess;
  return failures;
}

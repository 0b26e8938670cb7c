// The capability exports: copies of the constant tables, and the search of
// the supported-function table. They work in any state.
#include <cstring>

#include "VynHw.h"
#include "interface/capability_tables.h"

using vyn::SupportApiEntry;

extern "C" int32_t LSCHwGetDefaultSettings(LscConfiguration* configuration) {
  *configuration = vyn::DefaultConfiguration;
  return LscResultSuccess;
}

extern "C" int32_t LSCHwGetAvailableDigit(LscConfiguration* table) {
  *table = vyn::AvailableDigitTable;
  return LscResultSuccess;
}

extern "C" int32_t LSCHwGetAvailableSelect(uint8_t* table) {
  std::memcpy(table, &vyn::AvailableSelectTable, sizeof vyn::AvailableSelectTable);
  return LscResultSuccess;
}

// An id listed with NotFoundValue is still listed: 0 is returned with that value.
extern "C" int32_t LSCHwCheckSupportAPI(int32_t id, int32_t* value) {
  for (const SupportApiEntry* entry = vyn::SupportApiTable.data(); entry->Id != vyn::kSupportApiEnd;
       ++entry) {
    if (entry->Id == id) {
      *value = entry->Value;
      return LscResultSuccess;
    }
  }
  *value = NotFoundValue;
  return LscResultNotInTable;
}

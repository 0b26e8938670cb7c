// The capability exports: copies of the constant tables, and the search of
// the supported-function table. They work in any state.
#include <cstring>

#include "VynHw.h"
#include "interface/capability_tables.h"
#include "interface/export_bodies.h"

using vyn::SupportApiEntry;

int32_t vyn::exports::LSCHwGetDefaultSettings(LscConfiguration* configuration) {
  *configuration = vyn::DefaultConfiguration;
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetAvailableDigit(LscConfiguration* table) {
  *table = vyn::AvailableDigitTable;
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwGetAvailableSelect(uint8_t* table) {
  std::memcpy(table, &vyn::AvailableSelectTable, sizeof vyn::AvailableSelectTable);
  return LscResultSuccess;
}

// An id listed with NotFoundValue is still listed: 0 is returned with that value.
int32_t vyn::exports::LSCHwCheckSupportAPI(int32_t id, int32_t* value) {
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

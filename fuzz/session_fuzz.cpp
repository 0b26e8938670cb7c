// A whole session on a terminal that a scenario text describes: the text is
// read, the library started, configured, read from, and its service
// functions called, as a caller does. Every export answers with a documented
// result, outputs stay inside their stated sizes, texts are terminated and
// the focus status comes back to 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"
#include "harness/readers.h"
#include "service/scan_test.h"

namespace {

constexpr int kReads = 4;
constexpr int32_t kScanTestRecords = 4;
constexpr uint32_t kScanTestMode = vyn::kScanTestKind | 1u << vyn::kScanTestSelectorShift;
constexpr uint32_t kFocusPosition = 300;

// No files outside the process, whatever the scenario says.
void KeepInside(vyn::sim::Scenario* scenario) {
  scenario->memory_folder.clear();
  scenario->echo_debug = false;
}

void Eeprom() {
  FUZZ_RESULT(LSCHwCheckEepromModel(), 0, LscResultEepromFailed);
  vyn::fuzz::Exact<uint8_t> swing(LscEepromSwingParamSize);
  FUZZ_RESULT(LSCHwGetEepromSwingParam(swing.get()), 0, LscResultEepromFailed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vyn::sim::Scenario scenario;
  std::vector<std::string> errors;
  vyn::fuzz::ReadScenario(text, &scenario, &errors);
  KeepInside(&scenario);

  vyn::fuzz::FuzzTerminal fuzz_terminal(scenario);
  FUZZ_RESULT(LSCHwInit(), 0, LscResultNotMapped);
  vyn::fuzz::ModuleInfo();
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  vyn::fuzz::Configure(configuration);
  FUZZ_RESULT(LSCHwSetReadTwiceMode(1), 0, LscResultCommFailed);
  for (int i = 0; i < kReads; ++i) vyn::fuzz::Read();
  vyn::fuzz::FirmwareVersion();
  vyn::fuzz::ScanTest(kScanTestMode, kScanTestRecords);
  vyn::fuzz::Calibration();
  vyn::fuzz::Focus(kFocusPosition);
  Eeprom();
  FUZZ_RESULT(LSCHwPowerDown(), 0);
  FUZZ_RESULT(LSCHwPowerUp(), 0, LscResultCommFailed);
  vyn::fuzz::Read();
  vyn::fuzz::CheckEventRing();
  FUZZ_RESULT(LSCHwDeinit(), 0);
  return 0;
}

// Any bytes from the engine during start-up, power-up and revision reading:
// a stand-in answers every packet of the driver with the input's bytes. The
// revision texts stay terminated inside their buffers and every export
// answers with a documented result.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"

namespace {

constexpr size_t kMostAnswers = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  vyn::fuzz::FuzzTerminal fuzz_terminal;
  vyn::fuzz::ScriptedEngine engine(fuzz_terminal.terminal(),
                                   vyn::fuzz::AnswersFrom(input, kMostAnswers));

  FUZZ_RESULT(LSCHwInit(), 0, LscResultNotMapped);
  vyn::fuzz::ModuleInfo();
  vyn::fuzz::FirmwareVersion();
  FUZZ_RESULT(LSCHwPowerDown(), 0);
  FUZZ_RESULT(LSCHwPowerUp(), 0, LscResultCommFailed);
  vyn::fuzz::ModuleInfo();
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  vyn::fuzz::Configure(configuration);
  vyn::fuzz::FirmwareVersion();
  vyn::fuzz::CheckEventRing();
  FUZZ_RESULT(LSCHwDeinit(), 0);
  return 0;
}

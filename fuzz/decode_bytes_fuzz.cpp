// Any bytes from the engine while the caller reads: after a start-up against
// the engine model, a stand-in sends the input's bytes as decoded data and
// as its answers, also to the bring-up that follows an invalid interrupt.
// Every read answers with a documented result and a delivered barcode fits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"

namespace {

constexpr size_t kMostAnswers = 64;
constexpr int kMostReads = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  vyn::fuzz::FuzzTerminal fuzz_terminal;
  FUZZ_RESULT(LSCHwInit(), 0);
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  vyn::fuzz::Configure(configuration);

  vyn::fuzz::ScriptedEngine engine(fuzz_terminal.terminal(),
                                   vyn::fuzz::AnswersFrom(input, kMostAnswers));
  for (int read = 0; read < kMostReads && !engine.exhausted(); ++read) {
    engine.Volunteer();
    vyn::fuzz::Read();
  }
  vyn::fuzz::ModuleInfo();
  vyn::fuzz::CheckEventRing();
  FUZZ_RESULT(LSCHwPowerDown(), 0);
  return 0;
}

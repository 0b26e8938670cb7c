// Any bytes from the engine during the service functions: scan tests,
// calibration, the raw pass-through and focus moves, in an order the input
// chooses, after a start-up against the engine model. Outputs stay inside
// their stated sizes and the focus status comes back to 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"
#include "service/scan_test.h"

namespace {

constexpr size_t kMostAnswers = 64;
constexpr size_t kMostOperations = 6;
constexpr int32_t kMostScanTestRecords = 12;
constexpr size_t kLongestCommand = 40;

uint32_t AnyScanTestMode(FuzzedDataProvider& input) {
  // Mostly a mode that runs; any word now and then.
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return input.ConsumeIntegral<uint32_t>();
  const uint32_t selector = input.ConsumeIntegralInRange<uint32_t>(0, 9);
  return vyn::kScanTestKind | selector << vyn::kScanTestSelectorShift;
}

enum class Kind { kScanTest, kCalibration, kPassThrough, kFocus };

struct Operation {
  Kind kind = Kind::kScanTest;
  uint32_t mode = 0;  // the scan-test mode word, or the focus position
  int32_t count = 0;
  std::vector<uint8_t> command;
};

std::vector<Operation> PlanFrom(FuzzedDataProvider& input) {
  std::vector<Operation> plan(input.ConsumeIntegralInRange<size_t>(1, kMostOperations));
  for (Operation& op : plan) {
    op.kind = static_cast<Kind>(input.ConsumeIntegralInRange<int>(0, 3));
    switch (op.kind) {
      case Kind::kScanTest:
        op.mode = AnyScanTestMode(input);
        op.count = input.ConsumeIntegralInRange<int32_t>(-1, kMostScanTestRecords);
        break;
      case Kind::kPassThrough:
        op.command =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(1, kLongestCommand));
        break;
      case Kind::kFocus:
        op.mode = input.ConsumeIntegral<uint32_t>();
        break;
      case Kind::kCalibration:
        break;
    }
  }
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<Operation> plan = PlanFrom(input);

  vyn::fuzz::FuzzTerminal fuzz_terminal;
  FUZZ_RESULT(LSCHwInit(), 0);
  vyn::fuzz::ScriptedEngine engine(fuzz_terminal.terminal(),
                                   vyn::fuzz::AnswersFrom(input, kMostAnswers));
  for (const Operation& op : plan) {
    switch (op.kind) {
      case Kind::kScanTest:
        vyn::fuzz::ScanTest(op.mode, op.count);
        break;
      case Kind::kCalibration:
        vyn::fuzz::Calibration();
        break;
      case Kind::kPassThrough:
        vyn::fuzz::PassThrough(op.command);
        break;
      case Kind::kFocus:
        vyn::fuzz::Focus(op.mode);
        break;
    }
  }
  vyn::fuzz::CheckEventRing();
  return 0;
}

// Any bytes from the engine during the service functions: scan tests,
// calibration, the raw pass-through and focus moves, in an order the input
// chooses, after a start-up against the engine model. Outputs stay inside
// their stated sizes and the focus status comes back to 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "harness/caller.h"
#include "harness/fuzz_terminal.h"
#include "service/scan_test.h"

namespace {

constexpr size_t kMostAnswers = 64;
constexpr int kMostOperations = 6;
constexpr int32_t kMostScanTestRecords = 12;
constexpr size_t kLongestCommand = 40;

uint32_t AnyScanTestMode(FuzzedDataProvider& input) {
  // Mostly a mode that runs; any word now and then.
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return input.ConsumeIntegral<uint32_t>();
  const uint32_t selector = input.ConsumeIntegralInRange<uint32_t>(0, 9);
  return vyn::kScanTestKind | selector << vyn::kScanTestSelectorShift;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int operations = input.ConsumeIntegralInRange<int>(1, kMostOperations);
  struct Operation {
    int kind;
    uint32_t mode;
    int32_t count;
    std::vector<uint8_t> command;
  };
  std::vector<Operation> plan;
  for (int i = 0; i < operations; ++i) {
    Operation op{input.ConsumeIntegralInRange<int>(0, 3), 0, 0, {}};
    if (op.kind == 0) {
      op.mode = AnyScanTestMode(input);
      op.count = input.ConsumeIntegralInRange<int32_t>(-1, kMostScanTestRecords);
    } else if (op.kind == 2) {
      op.command =
          input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(1, kLongestCommand));
    } else if (op.kind == 3) {
      op.mode = input.ConsumeIntegral<uint32_t>();
    }
    plan.push_back(std::move(op));
  }

  vyn::fuzz::FuzzTerminal fuzz_terminal;
  FUZZ_RESULT(LSCHwInit(), 0);
  vyn::fuzz::ScriptedEngine engine(fuzz_terminal.terminal(),
                                   vyn::fuzz::AnswersFrom(input, kMostAnswers));
  for (const Operation& op : plan) {
    switch (op.kind) {
      case 0:
        vyn::fuzz::ScanTest(op.mode, op.count);
        break;
      case 1:
        vyn::fuzz::Calibration();
        break;
      case 2:
        vyn::fuzz::PassThrough(op.command);
        break;
      default:
        vyn::fuzz::Focus(op.mode);
    }
  }
  vyn::fuzz::CheckEventRing();
  return 0;
}

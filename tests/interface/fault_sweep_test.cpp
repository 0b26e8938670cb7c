// Fails each platform call of a start-up in turn, then uses the library as a
// caller would: every export must still answer with one of its documented
// results, and the library must stay usable. Then the same for each of the
// caller's operations, one test each.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "support/fault_plan.h"
#include "support/lifecycle_test.h"
#include "support/operation_sweep.h"
#include "support/sanitized_build.h"

namespace vyn::test {
namespace {

class FaultSweepTest : public LifecycleTest {};

// A caller's session after the start-up, checking each result.
void UseTheLibrary() {
  const LscConfiguration configuration = [] {
    LscConfiguration c;
    LSCHwGetDefaultSettings(&c);
    return c;
  }();
  const std::set<int32_t> zero_or_comm = {0, LscResultCommFailed};
  EXPECT_TRUE(zero_or_comm.count(LSCHwSetConfiguration(&configuration)));
  EXPECT_EQ(LSCHwStartScan(), 0);
  uint8_t data[LscDecodeBufferSize];
  uint16_t length = 0;
  uint32_t symbology = 0;
  const std::set<int32_t> decode_results = {0, LscResultPowerCycled, LscResultCommFailed};
  EXPECT_TRUE(decode_results.count(LSCHwGetDecodeResult(data, &length, &symbology)));
  EXPECT_EQ(LSCHwStopScan(), 0);
  char version[LscFirmwareVersionBufferSize];
  EXPECT_TRUE(zero_or_comm.count(LSCHwFWGetFirmwareVersion(version)));
  EXPECT_EQ(LSCHwBuzzer(1), 0);
  EXPECT_EQ(LSCHwPowerDown(), 0);
  EXPECT_TRUE(zero_or_comm.count(LSCHwPowerUp()));
  EXPECT_EQ(LSCHwDeinit(), 0);
}

TEST_F(FaultSweepTest, EveryFailingCallOfAStartUpLeavesDocumentedResults) {
  int calls = 0;
  {
    FaultPlan counting;
    ASSERT_EQ(LSCHwInit(), 0);
    calls = counting.Total();
    ResetDriverState();
  }
  ASSERT_GT(calls, 50);
  RecordProperty("platform_calls", calls);

  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << "failing call " << n << " of " << calls);
    StartEngine({});
    // The workers ask the plan about their own calls, so it must outlive
    // them: they are ended before it goes. It fails one call only.
    FaultPlan faults;
    faults.FailNthOfAny(n);
    const int32_t result = LSCHwInit();
    ASSERT_TRUE(result == 0 || result == LscResultNotMapped) << result;
    ASSERT_TRUE(g_state.ModuleWorks == 0 || g_state.ModuleWorks == 1);
    if (result == 0) {
      UseTheLibrary();
      // Once the fault is gone, a new start-up works again.
      ASSERT_EQ(LSCHwInit(), 0);
      ASSERT_EQ(g_state.ModuleWorks, 1);
    }
    ResetDriverState();
    if (testing::Test::HasFailure()) break;
  }
}

// The port log a start-up was asked for (mode 2: debugger lines) is on
// during the start-up only, whichever way it ends.
TEST_F(FaultSweepTest, EveryFailingCallOfAStartUpWithThePortLogOnTurnsItOffAgain) {
  constexpr uint32_t kDebuggerLog = 2;
  int calls = 0;
  {
    terminal().registry().SetDword(kLaserKey, "PortLog", kDebuggerLog);
    FaultPlan counting;
    ASSERT_EQ(LSCHwInit(), 0);
    calls = counting.Total();
    ResetDriverState();
  }
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << "failing call " << n << " of " << calls);
    StartEngine({});
    terminal().registry().SetDword(kLaserKey, "PortLog", kDebuggerLog);
    FaultPlan faults;
    faults.FailNthOfAny(n);
    const int32_t result = LSCHwInit();
    ASSERT_TRUE(result == 0 || result == LscResultNotMapped) << result;
    int32_t mode = -1;
    EXPECT_EQ(LSCHwGetPortLog(&mode), 0);
    EXPECT_EQ(mode, 0);
    ResetDriverState();
    if (testing::Test::HasFailure()) break;
  }
}

constexpr const char* kBarcode = "VYN128";

// Each operation on the simulated terminal, failing every call it makes, in
// virtual time.
class OperationSweepTest : public LifecycleTest,
                           public SweepWorld,
                           public testing::WithParamInterface<SweptOperation> {
 protected:
  void Begin() override { StartEngine(EngineWithBarcodes()); }
  uint64_t NowNs() override { return now_ns(); }
  std::string Revision() override { return engine::EngineScenario{}.revision; }
  std::string Barcode() override { return kBarcode; }
  std::optional<std::array<uint32_t, 12>> CalibrationWords() override {
    std::array<uint32_t, 12> words{};
    const auto& values = engine::CalibrationScenario{}.values;
    std::copy(values.begin(), values.end(), words.begin());
    return words;
  }
  std::optional<std::vector<uint8_t>> EngineImage() override { return engine().download().image(); }
  void CheckState() override { CheckDriverState(); }

  static engine::EngineScenario EngineWithBarcodes() {
    engine::EngineScenario scenario;
    engine::Barcode barcode;
    barcode.code_type = 0x03;
    barcode.data = kBarcode;
    scenario.barcodes.push_back(barcode);
    scenario.repeat_barcodes = true;
    return scenario;
  }
};

// Every call; in the sanitizer build, which runs a sweep several times
// slower, every fourth call and the last of the long rows.
std::vector<int> CallsToFail(const std::vector<platform::Call>& calls) {
  constexpr size_t kLongRow = 64;
  constexpr size_t kStride = 4;
  if (!kSanitizedBuild || calls.size() <= kLongRow) return EveryCall(calls);
  std::vector<int> chosen;
  for (size_t n = 1; n <= calls.size(); n += kStride) chosen.push_back(static_cast<int>(n));
  if (static_cast<size_t>(chosen.back()) != calls.size()) {
    chosen.push_back(static_cast<int>(calls.size()));
  }
  return chosen;
}

TEST_P(OperationSweepTest, EveryFailingCallLeavesDocumentedResultsAndAWorkingEngine) {
  const SweptOperation& operation = GetParam();
  RecordProperty("platform_calls", SweepOperation(*this, operation, CallsToFail));
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationSweepTest, testing::ValuesIn(kSweptOperations),
                         [](const testing::TestParamInfo<SweptOperation>& row) {
                           std::string name;
                           for (const char c : std::string(row.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace vyn::test

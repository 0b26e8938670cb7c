/*
 * Checks which control driver requests the buzzer, LED and vibrator calls lead to, by comparing
 * the codes and input words recorded by the simulated terminal with a table. Without workers the
 * requests are complete when the call returns. With the buzzer worker running, the call hands over
 * a pattern and the worker sends the requests later, so those tests wait before they compare. If
 * the worker cannot be woken, the caller's thread sends them.
 */
#include "board/indicators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "board/worker_fixture.h"
#include "board/workers.h"
#include "interface/driver_state.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::Call;

// A request as the control driver received it.
struct Request {
  uint32_t code;
  std::vector<uint32_t> words;
  bool operator==(const Request&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
  out << std::hex << "{" << r.code << ":";
  for (uint32_t w : r.words) out << " " << w;
  return out << "}";
}

// The request constants hold vectors and are built at start-up in order of definition, so they
// must stay above the case table that copies them.
const Request kBuzzerStop = {0x1002, {}};
Request BuzzerSound(uint32_t sound) { return {0x1001, {sound, 0, 0, 0, 0}}; }
Request Led(uint32_t selector) { return {0xA01, {selector, 4, 1, 3}}; }
const Request kVibratorOn = {0x1B01, {2, 0, 0, 0, 0}};
const Request kVibratorOff = {0x1B02, {}};

// Copies under the terminal lock, because a worker may be adding requests. One test calls this
// with the lock already held, so the same thread must be able to take it twice.
std::vector<Request> Requests(sim::Terminal& terminal) {
  auto lock = terminal.Lock();
  std::vector<Request> requests;
  for (const sim::ControlRequest& r : terminal.control().requests()) {
    EXPECT_EQ(r.input_bytes, r.input_words.size() * 4) << "whole words only";
    requests.push_back({r.code, r.input_words});
  }
  return requests;
}

// Leaves a pattern on the stack where the next call builds its records, so
// that a word the library forgot to set shows up.
__attribute__((noinline)) void DirtyStack() {
  volatile uint32_t filler[1024];
  for (uint32_t i = 0; i < 1024; ++i) filler[i] = 0xA5A5A5A5;
  (void)filler[0];
}

struct IndicatorCase {
  const char* name;
  int32_t (*function)(int32_t);
  int32_t argument;
  std::vector<Request> requests;
};

const IndicatorCase kIndicatorCases[] = {
    {"buzzer 1", LSCHwBuzzer, 1, {kBuzzerStop, BuzzerSound(4)}},
    {"buzzer 2", LSCHwBuzzer, 2, {kBuzzerStop, BuzzerSound(3)}},
    {"buzzer 0", LSCHwBuzzer, 0, {kBuzzerStop}},
    {"buzzer 3", LSCHwBuzzer, 3, {kBuzzerStop}},
    {"buzzer -1", LSCHwBuzzer, -1, {kBuzzerStop}},
    {"LED 1", LSCHwLED, 1, {Led(0x40)}},
    {"LED 2", LSCHwLED, 2, {Led(0x80)}},
    {"LED 0", LSCHwLED, 0, {}},
    {"LED 3", LSCHwLED, 3, {}},
    {"LED -1", LSCHwLED, -1, {}},
    {"vibrator 1", LSCHwVibrator, 1, {kVibratorOn}},
    {"vibrator 0", LSCHwVibrator, 0, {kVibratorOff}},
    {"vibrator 2", LSCHwVibrator, 2, {kVibratorOff}},
    {"vibrator -1", LSCHwVibrator, -1, {kVibratorOff}},
};

class IndicatorsTest : public SimTest {};

TEST_F(IndicatorsTest, EachRequestIsOneOpenControlAndClose) {
  for (const IndicatorCase& c : kIndicatorCases) {
    SCOPED_TRACE(c.name);
    // A fresh terminal for each case starts the request record and the open count from nothing, so
    // both can be compared exactly: buzzer 1 gives two requests and two opens, LED 0 gives none.
    StartTerminal({});
    DirtyStack();
    EXPECT_EQ(c.function(c.argument), LscResultSuccess);
    EXPECT_EQ(Requests(terminal()), c.requests);
    EXPECT_EQ(terminal().control().opens(), c.requests.size());
    EXPECT_EQ(terminal().control().open_handles(), 0u);
  }
}

TEST_F(IndicatorsTest, WithoutTheControlDriverEveryRequestIsASilentNoOp) {
  sim::Scenario scenario;
  scenario.control_driver_present = false;
  StartTerminal(scenario);
  for (const IndicatorCase& c : kIndicatorCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.function(c.argument), LscResultSuccess);
  }
  EXPECT_TRUE(terminal().control().requests().empty());
  EXPECT_TRUE(debug_lines().empty());
}

class BuzzerWorkerTest : public WorkerTest {
 protected:
  // The count is a total, not an increase, and a larger number also satisfies it, so the exact
  // list has to be compared afterwards.
  bool WaitForRequests(size_t count) {
    return terminal().WaitUntil([&] { return terminal().control().requests().size() >= count; });
  }
};

TEST_F(BuzzerWorkerTest, WithTheWorkerTheCallReturnsBeforeTheDriverIsReached) {
  StartWorkers();
  ASSERT_NE(g_state.BuzzerEvent, platform::kNullHandle);
  {
    // Holding the terminal keeps the worker out of the control driver; a
    // buzzer played on this thread would still get through.
    auto lock = terminal().Lock();
    EXPECT_EQ(LSCHwBuzzer(2), LscResultSuccess);
    EXPECT_TRUE(terminal().control().requests().empty());
  }
  ASSERT_TRUE(WaitForRequests(2));
  EXPECT_EQ(Requests(terminal()), (std::vector<Request>{kBuzzerStop, BuzzerSound(3)}));
}

TEST_F(BuzzerWorkerTest, RequestsArrivingWhileTheWorkerIsBusyMergeIntoTheLastPattern) {
  StartWorkers();
  faults.HoldNext(Call::kDeviceOpen);
  LSCHwBuzzer(0);
  // Without this wait pattern 1 could replace pattern 0 before the worker had picked it up, and
  // the first stop would be missing.
  ASSERT_TRUE(faults.WaitHeld()) << "the worker is playing pattern 0";
  LSCHwBuzzer(1);
  LSCHwBuzzer(2);
  faults.Release();
  ASSERT_TRUE(WaitForRequests(3));
  // One more request shows that nothing else was pending.
  LSCHwBuzzer(0);
  // Pattern 0 gives one request and pattern 2 gives two, which makes 3; this stop is the fourth. A
  // pattern 1 played on its own would add another stop and sound 4 to the list.
  ASSERT_TRUE(WaitForRequests(4));
  EXPECT_EQ(Requests(terminal()),
            (std::vector<Request>{kBuzzerStop, kBuzzerStop, BuzzerSound(3), kBuzzerStop}));
}

TEST_F(BuzzerWorkerTest, AWorkerThatCannotBeWokenLeavesTheBuzzerToTheCaller) {
  StartWorkers();
  faults.FailNth(Call::kSetEvent, 1);
  {
    auto lock = terminal().Lock();
    EXPECT_EQ(LSCHwBuzzer(1), LscResultSuccess);
    // Compared while the lock still keeps the worker out, so these requests can only come from
    // this thread.
    EXPECT_EQ(Requests(terminal()), (std::vector<Request>{kBuzzerStop, BuzzerSound(4)}))
        << "played on the caller's thread";
  }
}

}  // namespace
}  // namespace vyn::test

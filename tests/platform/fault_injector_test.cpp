// Installing and taking away a fault injector while other threads make
// platform calls, as the driver's workers do beside a test.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/faults.h"
#include "platform/os.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using FaultInjectorTest = SimTest;

// An injector may end as soon as it has been taken away: taking it away
// waits for the calls that were asking it. The calling thread tells of its
// call without any ordering, so only that wait orders the call before the
// injector's end; without it the thread sanitizer reports the two accesses to
// `calls` as a race.
TEST_F(FaultInjectorTest, TakingAnInjectorAwayWaitsForTheCallsAskingIt) {
  struct Counting : platform::FaultInjector {
    int calls = 0;
    bool ShouldFail(platform::Call) override {
      ++calls;
      return false;
    }
  };
  auto injector = std::make_unique<Counting>();
  platform::SetFaultInjector(injector.get());
  std::atomic<bool> called{false};
  std::atomic<bool> ended{false};
  std::thread caller([&] {
    os::SetEvent(os::kNullHandle);
    called.store(true, std::memory_order_relaxed);
    while (!ended.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  while (!called.load(std::memory_order_relaxed)) std::this_thread::yield();
  platform::SetFaultInjector(nullptr);
  EXPECT_EQ(injector->calls, 1);
  injector->calls = -1;  // as its end may
  injector.reset();
  ended.store(true, std::memory_order_relaxed);
  caller.join();
}

}  // namespace
}  // namespace vyn::test

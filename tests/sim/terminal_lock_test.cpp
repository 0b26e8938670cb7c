// The terminal's lock as threads see it through the platform: calls from
// several threads at once each take effect whole, and a thread that already
// holds the lock may make calls without waiting for itself.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/platform.h"
#include "sim/terminal.h"

namespace vyn::test {
namespace {

TEST(TerminalLockTest, SleepsFromManyThreadsAddUpInVirtualTime) {
  constexpr int kThreads = 4;
  constexpr int kSleeps = 2000;
  sim::Terminal terminal;
  const uint64_t start_ns = terminal.now_ns();
  platform::Clock& clock = *terminal.backend().clock;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&clock] {
      for (int i = 0; i < kSleeps; ++i) clock.Sleep(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A sleep moves the clock from what it reads: two at once would lose one.
  EXPECT_EQ(terminal.now_ns() - start_ns, uint64_t{kThreads} * kSleeps * sim::kNsPerMs);
}

TEST(TerminalLockTest, AThreadHoldingTheLockMakesCallsAndOthersWaitForIt) {
  sim::Terminal terminal;
  platform::Clock& clock = *terminal.backend().clock;
  const uint64_t start_ns = terminal.now_ns();
  std::thread other;
  {
    auto lock = terminal.Lock();
    clock.Sleep(5);  // the holder's own call goes through
    other = std::thread([&clock] { clock.Sleep(1000); });
    // However long the holder takes, the other's sleep cannot start.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(terminal.now_ns() - start_ns, 5 * sim::kNsPerMs);
  }
  other.join();
  EXPECT_EQ(terminal.now_ns() - start_ns, 1005 * sim::kNsPerMs);
}

}  // namespace
}  // namespace vyn::test

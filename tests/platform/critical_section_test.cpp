// The driver's lock under real contention: threads that take it in turn
// never overlap, and none is left asleep when the lock comes free.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/handle.h"

namespace vyn::platform {
namespace {

TEST(CriticalSection, ContendingThreadsTakeTurnsAndAllFinish) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  static constinit CriticalSection lock;
  int inside = 0;
  int overlaps = 0;
  long total = 0;  // plain memory: only the lock keeps the additions whole
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.Enter();
        if (++inside != 1) ++overlaps;
        ++total;
        --inside;
        lock.Leave();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(total, static_cast<long>(kThreads) * kRounds);
  EXPECT_EQ(lock.Waiting(), 0);
}

}  // namespace
}  // namespace vyn::platform

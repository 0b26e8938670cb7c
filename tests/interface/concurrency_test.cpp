// Callers on several threads at once, as a reader application has them: one
// reading barcodes while others write the event log, sound the indicators,
// move the focus and ask the queries. Every call must answer as documented
// and nothing written may be lost; the thread-sanitizer build runs these too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "VynHw.h"
#include "support/event_records.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

constexpr uint32_t kWriterCode = 0xC0DE;

// Runs each body on a thread of its own, all released together, and joins them.
void RunTogether(const std::vector<std::function<void()>>& bodies) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (const auto& body : bodies) {
    threads.emplace_back([&, body] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      body();
    });
  }
  while (ready.load() < static_cast<int>(bodies.size())) std::this_thread::yield();
  go.store(true);
  for (std::thread& thread : threads) thread.join();
}

class ConcurrencyTest : public LifecycleTest {};

// The ring holds 255 records: when two threads write 255 between them, every
// one of them must be there afterwards, once. Unserialised writers take the
// same slot now and then, which loses one record and leaves an old one.
TEST_F(ConcurrencyTest, TwoWritersLoseNoRecordOfTheRing) {
  constexpr uint32_t kRounds = 50;
  constexpr uint32_t kPerWriter[2] = {127, 128};
  static_assert(kPerWriter[0] + kPerWriter[1] == 255);
  for (uint32_t round = 0; round < kRounds; ++round) {
    std::vector<std::function<void()>> writers;
    for (uint32_t writer = 0; writer < 2; ++writer) {
      writers.push_back([=] {
        for (uint32_t seq = 0; seq < kPerWriter[writer]; ++seq) {
          ASSERT_EQ(LSCHwWriteLog(kWriterCode, writer, round, seq, 0, 0, 0, 0), LscResultSuccess);
        }
      });
    }
    RunTogether(writers);

    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> found;
    for (int32_t slot = 1; slot <= 255; ++slot) {
      const EventRecord record = ReadSlot(slot);
      if (record.code() == kWriterCode && record.words[2] == round) {
        found.emplace(record.words[1], record.words[2], record.words[3]);
      }
    }
    ASSERT_EQ(found.size(), 255u) << "round " << round << ": records lost";
  }
}

// A reader thread reads barcodes and configures while four others call what
// a caller may call at the same time. The swing values are set as one group and must be
// read back as one; the session must still read after the storm.
TEST_F(ConcurrencyTest, ReadsGoOnWhileOtherThreadsLogSignalFocusAndQuery) {
  engine::EngineScenario scenario;
  scenario.barcodes = {{0x01, "VYN428", {}}, {0x03, "VYN-0042", {}}};
  scenario.repeat_barcodes = true;
  StartEngine(scenario);
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  const LscConfiguration configuration = DefaultSettings();
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);

  constexpr int kReads = 40;
  std::atomic<bool> reading{true};
  std::atomic<int> delivered{0};
  std::atomic<int> undocumented{0};
  auto expect = [&](bool documented) { undocumented.fetch_add(documented ? 0 : 1); };

  // Reads, with a configuration now and then (an upload reads the swing values).
  auto reader = [&] {
    for (int i = 0; i < kReads; ++i) {
      if (i % 4 == 3) expect(LSCHwSetConfiguration(&configuration) == LscResultSuccess);
      uint8_t data[LscDecodeBufferSize];
      uint16_t length = 0;
      uint32_t symbology = 0;
      expect(LSCHwStartScan() == LscResultSuccess);
      int32_t result = LscResultCommFailed;
      for (int attempt = 0; attempt < 40 && result == LscResultCommFailed; ++attempt) {
        result = LSCHwGetDecodeResult(data, &length, &symbology);
      }
      expect(result == LscResultSuccess || result == LscResultPowerCycled ||
             result == LscResultCommFailed);
      delivered.fetch_add(result == LscResultSuccess);
      expect(LSCHwStopScan() == LscResultSuccess);
    }
    reading.store(false);
  };
  auto logger = [&] {
    for (uint32_t i = 0; reading.load(); ++i) {
      expect(LSCHwWriteLog(kWriterCode, i, 0, 0, 0, 0, 0, 0) == LscResultSuccess);
      EventRecord record;
      auto& w = record.words;
      expect(LSCHwReadLog(static_cast<int32_t>(i % 256), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5],
                          &w[6], &w[7]) == LscResultSuccess);
      std::this_thread::yield();
    }
  };
  auto indicators = [&] {
    for (int32_t i = 0; reading.load(); ++i) {
      expect(LSCHwBuzzer(i % 4) == 0);
      expect(LSCHwLED(i % 2) == LscResultSuccess);
      expect(LSCHwVibrator(i % 2) == LscResultSuccess);
      std::this_thread::yield();
    }
  };
  auto focus = [&] {
    for (uint32_t i = 0; reading.load(); ++i) {
      expect(LSCHwFocusStart(100 + i % 3 * 100) == LscResultSuccess);
      const int32_t status = LSCHwReadFocusSstatus();
      expect(status == 0 || status == 1);
      std::this_thread::yield();
    }
  };
  auto queries = [&] {
    for (int32_t i = 0; reading.load(); ++i) {
      const int32_t value = i % 1000;
      expect(LSCHwSetSwing(value, value, value, value, value) == LscResultSuccess);
      int32_t swing[5] = {};
      expect(LSCHwGetSwing(&swing[0], &swing[1], &swing[2], &swing[3], &swing[4]) ==
             LscResultSuccess);
      expect(swing[1] == swing[0] && swing[2] == swing[0] && swing[3] == swing[0] &&
             swing[4] == swing[0]);
      const int32_t log_mode = i % 2 == 0 ? 0 : 2;
      expect(LSCHwSetPortLog(log_mode) == LscResultSuccess);
      int32_t mode = -1;
      expect(LSCHwGetPortLog(&mode) == LscResultSuccess && (mode == 0 || mode == 2));
      LscModuleInfo info;
      expect(LSCHwGetModuleInfo(&info) == LscResultSuccess);
      char product[LscProductNameSize] = {};
      expect(LSCHwGetProductName(product) == LscResultSuccess &&
             std::strcmp(product, "HX-Q731") == 0);
      int32_t twice = -1;
      expect(LSCHwGetReadTwiceMode(&twice) == LscResultSuccess);
      int32_t supported = 0;
      const int32_t check = LSCHwCheckSupportAPI(i % 128, &supported);
      expect(check == LscResultSuccess || check == LscResultNotInTable);
      std::this_thread::yield();
    }
  };
  RunTogether({reader, logger, indicators, focus, queries});

  EXPECT_EQ(undocumented.load(), 0);
  EXPECT_GT(delivered.load(), 0);
  ASSERT_TRUE(terminal().WaitUntil([] { return LSCHwReadFocusSstatus() == 0; }));
  EXPECT_EQ(LSCHwSetPortLog(0), LscResultSuccess);
}

}  // namespace
}  // namespace vyn::test

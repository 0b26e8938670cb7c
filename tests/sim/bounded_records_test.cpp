// A terminal made as a caller gets it keeps only its recent records: a long
// run does not grow, the counts go on counting, the newest entries are there,
// and a large firmware image is not kept whole while its revision still
// takes effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "VynHw.h"
#include "interface/driver_reset.h"
#include "sim/terminal.h"
#include "support/caller_read.h"

namespace vyn::test {
namespace {

constexpr size_t kMostKept = 2 * sim::kRecentRecords;

class BoundedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Scenario scenario;  // the default limit, as a caller gets it
    scenario.engine.barcodes.push_back({0x08, "4912345678904", {}, {}});
    scenario.engine.repeat_barcodes = true;
    terminal_ = std::make_unique<sim::Terminal>(scenario);
    terminal_->Install();
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    LscConfiguration configuration;
    LSCHwGetDefaultSettings(&configuration);
    ASSERT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
  }
  void TearDown() override {
    ResetDriverState();
    platform::Install(nullptr);
  }
  std::unique_ptr<sim::Terminal> terminal_;
};

TEST_F(BoundedRecordsTest, ThousandsOfReadsKeepTheRecentRecordsAndCountThemAll) {
  constexpr uint32_t kReads = 3000;
  const engine::ScanEngine& engine = terminal_->engine();
  const uint32_t packets_before = engine.counts().packets;
  for (uint32_t i = 0; i < kReads; ++i) ASSERT_EQ(CallerRead(), LscResultSuccess) << i;

  // The records the reads fill have let old entries go by now, and still
  // show at least as many recent ones as they promise. The engine's replies
  // (none to a read) stay few.
  sim::Terminal& t = *terminal_;
  const size_t kept[] = {t.line().wire().size(), t.line().line_changes().size(),
                         t.board().accesses().size(), engine.received().size(),
                         engine.decode_mode().reads().size()};
  for (size_t i = 0; i < std::size(kept); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(kept[i], kMostKept);
    EXPECT_GE(kept[i], sim::kRecentRecords);
  }
  EXPECT_LE(engine.replies().size(), kMostKept);

  // The counts go on, and those let go are counted exactly: one host
  // acknowledgement per read reached the engine.
  const engine::EngineCounts counts = engine.counts();
  EXPECT_EQ(engine.decode_mode().read_count(), kReads);
  EXPECT_EQ(counts.packets, packets_before + kReads);
  EXPECT_GT(counts.unrecorded, 0u);
  EXPECT_EQ(engine.received().size() + engine.replies().size() + counts.unrecorded,
            counts.packets + counts.replies);
  // The newest read is the last record, acknowledged by the host, and the
  // line's last byte is that acknowledgement's.
  const engine::DecodeRead& last = engine.decode_mode().reads().back();
  EXPECT_TRUE(last.host_ack);
  EXPECT_EQ(t.line().wire().back().end_ns, last.host_ack_ns);
  // What is kept is one stretch of the newest entries, oldest first: the
  // line's changes in time order, and each direction's bytes one after the
  // other on the line.
  const std::vector<sim::LineChange>& changes = t.line().line_changes();
  EXPECT_TRUE(std::is_sorted(changes.begin(), changes.end(),
                             [](const auto& a, const auto& b) { return a.time_ns < b.time_ns; }));
  uint64_t line_free_ns[2] = {0, 0};
  for (const sim::WireByte& byte : t.line().wire()) {
    uint64_t& free_ns = line_free_ns[static_cast<int>(byte.direction)];
    ASSERT_GE(byte.start_ns, free_ns);
    free_ns = byte.end_ns;
  }
}

// The engine's replies, entries with buffers of their own, are let go in
// blocks and counted exactly too: every revision request and its reply.
TEST_F(BoundedRecordsTest, ThousandsOfRepliesAreCountedWhenLetGo) {
  constexpr uint32_t kRevisionReads = 3000;
  const engine::ScanEngine& engine = terminal_->engine();
  const engine::EngineCounts before = engine.counts();
  char revision[LscFirmwareVersionBufferSize];
  for (uint32_t i = 0; i < kRevisionReads; ++i) {
    ASSERT_EQ(LSCHwFWGetFirmwareVersion(revision), LscResultSuccess) << i;
  }

  EXPECT_LE(engine.replies().size(), kMostKept);
  EXPECT_GE(engine.replies().size(), sim::kRecentRecords);
  const engine::EngineCounts counts = engine.counts();
  EXPECT_EQ(counts.packets, before.packets + kRevisionReads);
  EXPECT_EQ(counts.replies, before.replies + kRevisionReads);
  EXPECT_EQ(engine.received().size() + engine.replies().size() + counts.unrecorded,
            counts.packets + counts.replies);
}

TEST_F(BoundedRecordsTest, ALargeImageIsNotKeptWholeButItsRevisionTakesEffect) {
  constexpr size_t kImageBytes = 256 * 1024;
  std::vector<uint8_t> image(kImageBytes, 0xEE);
  const char text[] = " Ver. TM12A01\r\n";
  std::memcpy(image.data() + kImageBytes - 300, text, sizeof text - 1);
  ASSERT_EQ(LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size())),
            LscResultSuccess);

  const engine::DownloadMode& download = terminal_->engine().download();
  EXPECT_EQ(download.image_bytes(), kImageBytes);
  EXPECT_EQ(download.image().size(), engine::kKeptImageBytes);
  EXPECT_TRUE(std::equal(download.image().begin(), download.image().end(), image.begin()));
  EXPECT_EQ(terminal_->engine().revision(), "Ver. TM12A01");
}

}  // namespace
}  // namespace vyn::test

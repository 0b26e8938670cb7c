// Reads for a long while through the loaded library against vynhw-engine on
// a pseudo-terminal: every read delivers, and the caller's file descriptors
// and resident memory stay where the first reads left them.
// VYNHW_SOAK_READS sets the number of reads (scripts/soak-host.sh).
#include <cstdlib>
#include <sstream>

#include "host_integration.h"

namespace vyn::test {
namespace {

constexpr int kDefaultReads = 2000;
constexpr int kResourcesEvery = 100;
// A slow engine would fail the reads, not the soak: time enough for each.
constexpr int kSoakReadLimitMs = 2000;
// Twice the engine's look at its lines: it sees a release unless the
// machine keeps it from running for longer than that, which a loaded one
// may now and then: a read it misses delivers nothing, and a few may.
constexpr const char* kSoakReadPauseMs = "2";
constexpr int kMissedReadsPerThousand = 10;
// After the first lines the heap has what a read needs; a leak of a few
// bytes a read would pass this over a short soak and fail a long one.
constexpr long kMostResidentGrowthKb = 2048;

constexpr const char* kFastEngine =
    "[engine]\n"
    "scan_time_ms = 1\n"
    "cts_latency_us = 100\n"
    "reply_latency_us = 200\n"
    "repeat_barcodes = yes\n"
    "[barcode]\n"
    "code_type = 0x03\n"
    "data = VYN128\n";

int SoakReads() {
  const char* reads = std::getenv("VYNHW_SOAK_READS");
  return reads != nullptr && std::atoi(reads) > 0 ? std::atoi(reads) : kDefaultReads;
}

struct Resources {
  int reads = 0;
  int descriptors = 0;
  long resident_kb = 0;
};

using HostSoak = HostIntegrationTest;

TEST_F(HostSoak, ThousandsOfReadsKeepDescriptorsAndMemorySteady) {
  const int reads = SoakReads();
  // Generous: a read takes a few milliseconds of real time.
  const auto limit = std::chrono::milliseconds(30'000 + 50LL * reads);
  const EngineRun run{std::to_string(60 + 50LL * reads / 1000), false};
  ASSERT_NO_FATAL_FAILURE(StartEngine(kFastEngine, run));
  const CallerReport report = RunCaller(
      {"--reads", std::to_string(reads), "--read-limit-ms", std::to_string(kSoakReadLimitMs),
       "--read-pause-ms", kSoakReadPauseMs, "--resources-every", std::to_string(kResourcesEvery)},
      limit);
  ASSERT_EQ(report.Step("init").result, LscResultSuccess);

  const std::vector<std::string>& read_lines =
      report.lines.count("read") ? report.lines.at("read") : std::vector<std::string>();
  ASSERT_EQ(read_lines.size(), static_cast<size_t>(reads));
  int delivered = 0;
  for (const std::string& line : read_lines) {
    std::istringstream words(line);
    int number = 0, result = -1;
    words >> number >> result;
    EXPECT_TRUE(result == LscResultSuccess || result == LscResultCommFailed) << line;
    delivered += result == LscResultSuccess;
  }
  EXPECT_GE(delivered, reads - reads * kMissedReadsPerThousand / 1000)
      << "the reads deliver the barcode";

  std::vector<Resources> samples;
  for (const std::string& line : report.lines.at("resources")) {
    Resources r;
    std::istringstream(line) >> r.reads >> r.descriptors >> r.resident_kb;
    samples.push_back(r);
  }
  ASSERT_EQ(samples.size(), static_cast<size_t>(reads / kResourcesEvery));
  for (const Resources& r : samples) {
    SCOPED_TRACE("after read " + std::to_string(r.reads));
    EXPECT_EQ(r.descriptors, samples.front().descriptors);
    EXPECT_LE(r.resident_kb - samples.front().resident_kb, kMostResidentGrowthKb);
  }
  std::printf(
      "%d reads, %d delivered; descriptors %d; resident %ld kB after read %d, %ld kB at "
      "the end\n",
      reads, delivered, samples.back().descriptors, samples.front().resident_kb,
      samples.front().reads, samples.back().resident_kb);
}

}  // namespace
}  // namespace vyn::test

// The line trace read by a client nobody here wrote: sigrok-cli's UART
// decoder on the trace's TXD and RXD must find exactly the bytes the port
// log records for the same run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VynHw.h"
#include "firmware/download_test.h"
#include "serial/port_log.h"
#include "sim/vcd_trace.h"
#include "support/caller_read.h"
#include "support/sigrok.h"

namespace vyn::test {
namespace {

using sim::Direction;

struct DecodedByte {
  uint64_t start_ns;
  uint8_t value;
};

using PerDirection = std::map<Direction, std::vector<uint8_t>>;

// The time of the trace's first stamp, where sigrok-cli's samples start.
uint64_t TraceStartNs(const std::string& trace) {
  FILE* file = std::fopen(trace.c_str(), "r");
  char line[256];
  unsigned long long units = 0;
  while (file != nullptr && std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "#%llu", &units) == 1) break;
  }
  if (file != nullptr) std::fclose(file);
  return units * sim::kTraceUnitNs;
}

// One signal decoded at `baud`: "12345-23456 uart-1: 41" per byte.
std::vector<DecodedByte> Decode(const std::string& sigrok, const std::string& trace,
                                const char* signal, uint32_t baud) {
  // Appended piece by piece: GCC 12 takes a chain of + for an overrun here.
  std::string decoder = "uart:rx=";
  decoder.append(signal).append(":baudrate=").append(std::to_string(baud));
  std::vector<DecodedByte> decoded;
  const uint64_t start_ns = TraceStartNs(trace);
  for (const std::string& line : RunSigrok(
           sigrok, trace, {"-P", decoder, "-A", "uart=rx-data", "--protocol-decoder-samplenum"})) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%llu-%llu uart-1: %x", &first, &last, &value) == 3) {
      decoded.push_back({start_ns + first * sim::kTraceUnitNs, static_cast<uint8_t>(value)});
    }
  }
  return decoded;
}

// The bytes of the port log's "send:" and "recv:" lines.
PerDirection PortLogBytes(const std::string& log) {
  PerDirection bytes;
  std::stringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const Direction direction =
        line.rfind("send:", 0) == 0 ? Direction::kHostToPeer : Direction::kPeerToHost;
    std::stringstream hex(line.substr(5));
    unsigned value = 0;
    while (hex >> std::hex >> value) bytes[direction].push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

class LineTraceTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    VYNHW_FIND_SIGROK_OR_SKIP(sigrok_);
    // The process id keeps two builds' runs on one machine out of each other's files.
    trace_ = ::testing::TempDir() + "line_trace_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vcd";
  }
  void TearDown() override {
    if (std::getenv("KEEP_TRACE") == nullptr) std::remove(trace_.c_str());
    DownloadTest::TearDown();
  }

  // Runs `action` with the port log in its file and the trace on.
  void Traced(const std::function<void()>& action) {
    ASSERT_EQ(LSCHwSetPortLog(kPortLogFile), LscResultSuccess);
    std::string error;
    ASSERT_TRUE(terminal().StartTrace(trace_, &error)) << error;
    action();
    terminal().StopTrace();
  }

  // What sigrok-cli finds on TXD and RXD: at each speed the line used, the
  // bytes it decodes within the frame of a byte sent at that speed.
  PerDirection DecodedFromTrace() {
    std::map<uint32_t, std::map<Direction, std::vector<uint64_t>>> starts;  // baud -> dir -> ns
    for (const sim::WireByte& byte : terminal().line().wire()) {
      starts[byte.baud][byte.direction].push_back(byte.start_ns);
    }
    std::vector<std::pair<uint64_t, std::pair<Direction, uint8_t>>> found;
    for (const auto& [baud, by_direction] : starts) {
      const uint64_t byte_ns = sim::SerialLine::ByteTimeNs(baud);
      for (const auto& [direction, wire_starts] : by_direction) {
        const char* signal = direction == Direction::kHostToPeer ? "txd" : "rxd";
        for (const DecodedByte& byte : Decode(sigrok_, trace_, signal, baud)) {
          for (const uint64_t start : wire_starts) {
            if (byte.start_ns >= start && byte.start_ns < start + byte_ns) {
              found.push_back({start, {direction, byte.value}});
              break;
            }
          }
        }
      }
    }
    std::sort(found.begin(), found.end());
    PerDirection bytes;
    for (const auto& [start, entry] : found) bytes[entry.first].push_back(entry.second);
    return bytes;
  }

  void ExpectTraceDecodesToThePortLog() {
    const PerDirection logged = PortLogBytes(terminal().files().Content(kPortLogFileName));
    ASSERT_FALSE(logged.empty()) << "the port log recorded nothing";
    const PerDirection decoded = DecodedFromTrace();
    for (const Direction direction : {Direction::kHostToPeer, Direction::kPeerToHost}) {
      SCOPED_TRACE(direction == Direction::kHostToPeer ? "TXD" : "RXD");
      EXPECT_EQ(decoded.count(direction) != 0 ? decoded.at(direction) : Bytes{},
                logged.count(direction) != 0 ? logged.at(direction) : Bytes{});
    }
  }

  std::string sigrok_;
  std::string trace_;
};

TEST_F(LineTraceTest, SigrokDecodesABringUpAt9600And115200AsThePortLogRecordsIt) {
  Traced([] { EXPECT_EQ(LSCHwInit(), LscResultSuccess); });
  ExpectTraceDecodesToThePortLog();
}

TEST_F(LineTraceTest, SigrokDecodesAReadAsThePortLogRecordsIt) {
  engine::EngineScenario scenario;
  scenario.barcodes.push_back({0x08, "4912345678904", {}, {}});
  Init(scenario);
  LscConfiguration configuration = DefaultSettings();
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
  Traced([] { EXPECT_EQ(CallerRead(), LscResultSuccess); });
  ExpectTraceDecodesToThePortLog();
}

TEST_F(LineTraceTest, SigrokDecodesADownloadsBlocksAsThePortLogRecordsThem) {
  Init();
  Traced([] { EXPECT_EQ(Download(PatternImage(3 * kBlockData + 5)), LscResultSuccess); });
  ExpectTraceDecodesToThePortLog();
}

}  // namespace
}  // namespace vyn::test

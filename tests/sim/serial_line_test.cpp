// The serial line on its own clock: reads end at the exact time their
// time-outs say, bytes reach the peer one by one in their place among other
// events, lost bytes stay lost, and a bounded record keeps exactly the newest
// bytes the whole record has.
#include "sim/serial_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/terminal.h"
#include "support/bytes.h"
#include "support/scripted_peer.h"

namespace vyn::test {
namespace {

using sim::Direction;
using sim::kNsPerMs;
using sim::SerialLine;
constexpr uint32_t kNoWaitInterval = 0xFFFFFFFF;

// A line with its own clock, a scripted peer, the port open at `baud`.
struct Rig {
  explicit Rig(size_t record_limit = 0, uint32_t baud = 115200) {
    line.SetRecordLimit(record_limit);
    platform::SerialSettings settings;
    settings.baud_rate = baud;
    line.SetSettings(settings);
    line.SetPeerBaud(baud);
    line.Open();
  }
  Bytes Read(uint32_t count) {
    Bytes got(count);
    got.resize(line.Read(got.data(), count));
    return got;
  }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(line.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  }

  sim::VirtualClock clock;
  SerialLine line{clock};
  ScriptedPeer peer{line};
};

Bytes Counting(size_t count, uint8_t first) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

struct ReadCase {
  const char* name;
  uint32_t port_baud;
  uint32_t peer_baud;
  size_t sent;        // at once when the read begins
  size_t sent_later;  // 5 ms later
  uint32_t wanted;
  uint32_t interval_ms;
  uint32_t total_ms;
  size_t got;
  uint64_t elapsed_ns;
};

constexpr uint64_t kFast = 86806;    // a byte at 115200 bit/s
constexpr uint64_t kSlow = 1041667;  // at 9600 bit/s

const ReadCase kReadCases[] = {
    {"ends_with_the_byte_that_completes_it", 115200, 115200, 10, 0, 5, 0, 0, 5, 5 * kFast},
    {"ends_with_a_later_run", 115200, 115200, 2, 2, 4, 0, 0, 4, 5 * kNsPerMs + 2 * kFast},
    {"ends_at_the_total_time_out", 115200, 115200, 3, 0, 5, 0, 10, 3, 10 * kNsPerMs},
    {"ends_when_a_gap_outlasts_the_interval", 115200, 115200, 3, 0, 5, 1, 0, 3,
     3 * kFast + kNsPerMs},
    {"ends_inside_a_run_slower_than_the_interval", 9600, 9600, 3, 0, 5, 1, 0, 1, kSlow + kNsPerMs},
    {"ends_before_a_later_run_past_the_interval", 115200, 115200, 2, 2, 4, 2, 0, 2,
     2 * kFast + 2 * kNsPerMs},
    {"loses_bytes_at_another_speed", 115200, 9600, 3, 0, 5, 0, 10, 0, 10 * kNsPerMs},
    {"waits_for_nothing_without_time_outs", 115200, 115200, 3, 0, 5, kNoWaitInterval, 0, 0, 0},
};

class LineReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineReadTest, EndsWhenItsTimeOutsSay) {
  const ReadCase& c = GetParam();
  Rig rig(0, c.port_baud);
  platform::SerialTimeouts timeouts;
  timeouts.read_interval_ms = c.interval_ms;
  timeouts.read_total_constant_ms = c.total_ms;
  rig.line.SetTimeouts(timeouts);
  rig.line.SetPeerBaud(c.peer_baud);
  rig.peer.Send(Counting(c.sent, 0x10));
  rig.clock.Schedule(5 * kNsPerMs, [&] {
    rig.peer.Send(Counting(c.sent_later, static_cast<uint8_t>(0x10 + c.sent)));
  });

  const Bytes got = rig.Read(c.wanted);
  EXPECT_EQ(got, Counting(c.got, 0x10));
  EXPECT_EQ(rig.clock.now_ns(), c.elapsed_ns);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Bytes that were waiting when the read began count as received, but the
// interval runs from the read's start, not from their arrival long before:
// a run already on its way is judged against that, and the read still ends.
struct WaitingCase {
  const char* name;
  uint32_t interval_ms;
  size_t got;
  uint64_t elapsed_ns;
};

const WaitingCase kWaitingCases[] = {
    {"a_run_on_its_way_completes_it_inside_the_interval", 2, 4, 2 * kSlow},
    {"a_run_whose_first_byte_comes_after_the_interval_is_not_waited_for", 1, 2, kNsPerMs},
};

class LineReadAfterWaitingBytesTest : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(LineReadAfterWaitingBytesTest, CountsTheIntervalFromTheReadsStart) {
  const WaitingCase& c = GetParam();
  Rig rig(0, 9600);
  platform::SerialTimeouts timeouts;
  timeouts.read_interval_ms = c.interval_ms;
  timeouts.read_total_constant_ms = 100;
  rig.line.SetTimeouts(timeouts);
  rig.peer.Send(Counting(2, 0x10));
  rig.clock.AdvanceBy(10 * kNsPerMs);  // both arrived long before the read
  const uint64_t start = rig.clock.now_ns();
  rig.peer.Send(Counting(2, 0x12));

  EXPECT_EQ(rig.Read(4), Counting(c.got, 0x10));
  EXPECT_EQ(rig.clock.now_ns() - start, c.elapsed_ns);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReadAfterWaitingBytesTest, ::testing::ValuesIn(kWaitingCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SerialLineTest, BytesReachThePeerEachAtItsOwnTimeInItsPlaceAmongEvents) {
  Rig rig(0, 9600);
  std::vector<std::string> log;
  const uint64_t second_ns = 2 * kSlow;
  rig.clock.Schedule(second_ns, [&] { log.push_back("before"); });
  rig.peer.on_byte = [&](uint8_t value) {
    log.push_back(std::to_string(value) + "@" + std::to_string(rig.clock.now_ns()));
  };
  rig.Write({1, 2, 3});
  rig.Write({4});  // queued behind the first write
  rig.clock.Schedule(second_ns, [&] { log.push_back("after"); });
  rig.clock.AdvanceBy(10 * kNsPerMs);

  // Events at one time run in the order they were handed over.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "1@" + std::to_string(kSlow), "before", "2@" + std::to_string(2 * kSlow),
                     "after", "3@" + std::to_string(3 * kSlow), "4@" + std::to_string(4 * kSlow)}));
  for (const sim::WireByte& byte : rig.line.wire()) EXPECT_TRUE(byte.delivered);
}

TEST(SerialLineTest, AFullReceiveBufferOrAClosedPortLosesExactlyTheBytesThatDoNotFit) {
  Rig rig;
  const size_t overflow = 10;
  rig.peer.Send(Bytes(SerialLine::kReceiveBufferBytes + overflow, 0x55));
  rig.clock.AdvanceTo(rig.line.peer_transmit_free_ns());
  EXPECT_EQ(rig.line.receive_pending(), SerialLine::kReceiveBufferBytes);
  EXPECT_EQ(rig.line.dropped_on_overflow(), overflow);

  rig.line.PurgeReceive();
  rig.peer.Send({0x01, 0x02, 0x03});
  rig.clock.AdvanceBy(kFast);  // the first arrives while the port is open
  rig.line.Close();
  rig.clock.AdvanceBy(10 * kNsPerMs);
  rig.line.Open();
  EXPECT_EQ(rig.line.receive_pending(), 0u) << "closing empties the buffer";

  const std::vector<sim::WireByte>& wire = rig.line.wire();
  ASSERT_EQ(wire.size(), SerialLine::kReceiveBufferBytes + overflow + 3);
  size_t delivered = 0;
  for (const sim::WireByte& byte : wire) delivered += byte.delivered ? 1 : 0;
  EXPECT_EQ(delivered, SerialLine::kReceiveBufferBytes + 1);
  EXPECT_FALSE(wire[SerialLine::kReceiveBufferBytes].delivered) << "the first that did not fit";
  EXPECT_TRUE(wire[wire.size() - 3].delivered);
  EXPECT_FALSE(wire[wire.size() - 2].delivered) << "arrived at a closed port";
}

// A limit beyond what a record takes is held to the largest it takes; the
// rings round it up to a power of two that still fits.
TEST(SerialLineTest, AHugeRecordLimitIsBounded) {
  Rig rig(SIZE_MAX);
  rig.peer.Send(Counting(3, 0x40));
  rig.clock.AdvanceBy(kNsPerMs);
  EXPECT_EQ(rig.line.wire().size(), 3u);
  sim::Scenario scenario;
  scenario.record_limit = SIZE_MAX;
  EXPECT_EQ(sim::Terminal(scenario).scenario().record_limit, sim::kLargestRecordLimit);
}

// The same traffic on a line that keeps everything and on one that keeps its
// recent bytes: at every step the bounded record is the other's tail, and
// both ends get the same bytes, also of runs longer than the record.
TEST(SerialLineTest, ABoundedRecordKeepsExactlyTheNewestBytesOfTheWholeRecord) {
  constexpr size_t kLimit = 5;  // keeps 10 bytes
  Rig all(0);
  Rig recent(kLimit);
  platform::SerialTimeouts timeouts;
  timeouts.read_total_constant_ms = 20;
  all.line.SetTimeouts(timeouts);
  recent.line.SetTimeouts(timeouts);
  const auto expect_tail = [&](const std::string& step) {
    const std::vector<sim::WireByte>& whole = all.line.wire();
    const std::vector<sim::WireByte>& kept = recent.line.wire();
    ASSERT_EQ(kept.size(), std::min(whole.size(), 2 * kLimit)) << step;
    for (size_t i = 0; i < kept.size(); ++i) {
      const sim::WireByte& a = whole[whole.size() - kept.size() + i];
      const sim::WireByte& b = kept[i];
      EXPECT_TRUE(a.start_ns == b.start_ns && a.end_ns == b.end_ns && a.direction == b.direction &&
                  a.value == b.value && a.baud == b.baud && a.delivered == b.delivered)
          << step << ", byte " << i;
    }
    const Bytes whole_sent = all.line.Sent(Direction::kPeerToHost);
    const Bytes kept_sent = recent.line.Sent(Direction::kPeerToHost);
    EXPECT_LE(kept_sent.size(), whole_sent.size());
    EXPECT_TRUE(std::equal(kept_sent.begin(), kept_sent.end(),
                           whole_sent.end() - static_cast<std::ptrdiff_t>(kept_sent.size())))
        << step;
  };
  struct Step {
    size_t written;
    size_t sent;
    uint32_t peer_baud;
    uint32_t read;
  };
  const Step steps[] = {{3, 0, 115200, 0},  {0, 4, 115200, 2}, {1, 7, 115200, 9},
                        {12, 0, 115200, 0}, {0, 3, 9600, 0},   {2, 25, 115200, 25},
                        {0, 1, 115200, 1},  {6, 6, 115200, 3}, {40, 30, 115200, 30}};
  uint8_t next = 0;
  for (const Step& step : steps) {
    for (Rig* rig : {&all, &recent}) {
      rig->line.SetPeerBaud(step.peer_baud);
      rig->Write(Counting(step.written, next));
      rig->peer.Send(Counting(step.sent, static_cast<uint8_t>(next + 0x80)));
      rig->clock.AdvanceBy(kNsPerMs / 2);  // some bytes arrive, some do not yet
    }
    expect_tail("after handing over " + std::to_string(next));
    EXPECT_EQ(all.Read(step.read), recent.Read(step.read)) << next;
    for (Rig* rig : {&all, &recent}) rig->clock.AdvanceBy(5 * kNsPerMs);
    expect_tail("after reading " + std::to_string(next));
    EXPECT_EQ(all.peer.received, recent.peer.received) << next;
    next = static_cast<uint8_t>(next + 16);
  }
}

}  // namespace
}  // namespace vyn::test

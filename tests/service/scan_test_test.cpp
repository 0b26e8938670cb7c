// The scan test through its export, against the engine model's scan-test
// mode: the mode word, the packets and their pauses, the records, the early
// end and the operator prompts.
#include "service/scan_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace vyn::test {
namespace {

using engine::ScanTestRead;
using sim::kNsPerMs;

constexpr uint8_t kUntouched = 0xAB;
constexpr uint32_t kSelector1 = 0x102;

const Bytes kFormat(std::begin(ScanTestFormatPacket), std::end(ScanTestFormatPacket));
const Bytes kDeselect(std::begin(ScanTestDeselectPacket), std::end(ScanTestDeselectPacket));
const Bytes kRestore(std::begin(ScanTestRestorePacket), std::end(ScanTestRestorePacket));

Bytes SelectPacket(uint8_t b) {
  Bytes packet(std::begin(ScanTestSelectPacket), std::end(ScanTestSelectPacket));
  packet.back() = b;
  return packet;
}

template <size_t N>
std::array<ScanTestResult, N> UntouchedRecords() {
  std::array<ScanTestResult, N> records;
  std::memset(records.data(), kUntouched, sizeof records);
  return records;
}

ScanTestResult UntouchedRecord() { return UntouchedRecords<1>()[0]; }

bool SameRecord(const ScanTestResult& a, const ScanTestResult& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class ScanTestTest : public ServiceTest {
 protected:
  // A terminal whose engine reports these reads once each, then falls silent.
  void StartWithReads(std::vector<ScanTestRead> reads,
                      uint32_t platform_id = platform::kPlatformWindowsCe) {
    sim::Scenario scenario;
    scenario.platform_id = platform_id;
    scenario.engine.scan_test.reads = std::move(reads);
    scenario.engine.scan_test.repeat = false;
    Start(scenario);
  }

  std::vector<Bytes> PacketBytes() {
    std::vector<Bytes> packets;
    for (const engine::ReceivedPacket& packet : PacketsSinceStart())
      packets.push_back(packet.bytes);
    return packets;
  }
};

TEST_F(ScanTestTest, ModeWordChoosesTheSelectorOrIsRefusedWithNothingSent) {
  struct Case {
    uint32_t mode;
    int32_t result;
    uint8_t b;  // the select packet's last byte when accepted
  };
  const Case kCases[] = {
      {0x102, LscResultSuccess, 0x01},
      {0x802, LscResultSuccess, 0x80},
      {0x402, LscResultSuccess, 0x08},
      {0xABCD01F2, LscResultSuccess, 0x01},  // other bits ignored
      {0x902, LscResultInvalidSelector, 0},
      {0x002, LscResultInvalidSelector, 0},
      {0x103, LscResultInvalidSelector, 0},
      {0x100, LscResultInvalidSelector, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
    Start();
    EventWatch events;
    auto records = UntouchedRecords<2>();
    EXPECT_EQ(LSCHwScanTest(c.mode, 2, records.data()), c.result);
    if (c.result == LscResultInvalidSelector) {
      EXPECT_TRUE(PacketBytes().empty());
      EXPECT_TRUE(events.Records().empty());
      EXPECT_TRUE(SameRecord(records[0], UntouchedRecord()));
      EXPECT_TRUE(SameRecord(records[1], UntouchedRecord()));
      continue;
    }
    const std::vector<Bytes> packets = PacketBytes();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[1], Framed(SelectPacket(c.b)));
  }
}

TEST_F(ScanTestTest, CountZeroSendsTheFourPacketsWithTheirPausesAroundATriggerPull) {
  Start();
  EventWatch events;
  auto records = UntouchedRecords<1>();
  const uint64_t start = now_ns();
  ASSERT_EQ(LSCHwScanTest(kSelector1, 0, records.data()), LscResultSuccess);

  const std::vector<engine::ReceivedPacket> packets = PacketsSinceStart();
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0].bytes, Framed(kFormat));
  EXPECT_EQ(packets[1].bytes, Framed(SelectPacket(0x01)));
  EXPECT_EQ(packets[2].bytes, Framed(kDeselect));
  EXPECT_EQ(packets[3].bytes, Framed(kRestore));
  // Each packet follows a 100 ms pause; the handshake and the bytes add a
  // few milliseconds at most.
  const uint64_t pause = 100 * kNsPerMs;
  const uint64_t slack = 5 * kNsPerMs;
  EXPECT_LT(packets[0].time_ns - start, slack);
  EXPECT_GE(packets[1].time_ns - packets[0].time_ns, pause);
  EXPECT_LT(packets[1].time_ns - packets[0].time_ns, pause + slack);
  // Trigger released, 100 ms, then the deselect packet, 100 ms, the restore.
  EXPECT_GE(packets[2].time_ns - packets[1].time_ns, 2 * pause);
  EXPECT_LT(packets[2].time_ns - packets[1].time_ns, 2 * pause + slack);
  EXPECT_GE(packets[3].time_ns - packets[2].time_ns, pause);
  EXPECT_LT(packets[3].time_ns - packets[2].time_ns, pause + slack);
  EXPECT_GE(now_ns() - packets[3].time_ns, pause) << "a last pause after the restore";

  const std::vector<uint64_t> pulled = TriggerWriteTimes(true);
  const std::vector<uint64_t> released = TriggerWriteTimes(false);
  ASSERT_EQ(pulled.size(), 1u);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_GT(pulled[0], packets[1].time_ns);
  EXPECT_LE(released[0] - pulled[0], 1 * kNsPerMs) << "no read: released at once";
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4143, 4145}));
  EXPECT_TRUE(SameRecord(records[0], UntouchedRecord()));

  // The engine ends with the closing parameters, out of its test mode, and
  // nothing of the exchange is left for the next reader.
  EXPECT_EQ(engine().Parameter(0x9F), 0x01);
  EXPECT_EQ(engine().Parameter(0x89), 0x02);
  EXPECT_FALSE(engine().scan_test().active());
  EXPECT_EQ(terminal().line().receive_pending(), 0u);
  EXPECT_FALSE(terminal().line().rts());
}

TEST_F(ScanTestTest, EachReadFillsItsRecordStraightFromThePacket) {
  const Bytes code39 = Text("CODE-39-DATA");
  Bytes long_data(34);
  for (size_t i = 0; i < long_data.size(); ++i) long_data[i] = static_cast<uint8_t>('a' + i % 26);

  struct Case {
    const char* what;
    ScanTestRead read;
    uint16_t decoded, tail, symbology, length;
    size_t copied;  // data bytes written; 1 for a no-read, which writes a 0
  };
  const Case kCases[] = {
      {"a Code 39 read", {0x01, code39, 0x0D}, 1, 0x0D, 8, 12, 12},
      {"N, R whatever the code", {0x08, Text("NR"), 0x33}, 0, 0, 0, 0, 1},
      {"a code without a caller code", {0x30, Text("12345"), 0x44}, 0, 0, 0, 0, 1},
      {"L = 40: 34 bytes, 24 copied", {0x03, long_data, 0x7E}, 1, 0x7E, 13, 34, 24},
      {"L = 6: no data, tail is byte 5", {0x0A, {}, 0x41}, 1, 0x41, 5, 0, 0},
      {"a 5-character add-on", {0x88, Text("490123456789412345"), 0x00}, 1, 0, 0x2003, 18, 18},
  };
  std::vector<ScanTestRead> reads;
  for (const Case& c : kCases) reads.push_back(c.read);
  StartWithReads(reads);
  auto records = UntouchedRecords<std::size(kCases)>();
  ASSERT_EQ(LSCHwScanTest(kSelector1, static_cast<int32_t>(std::size(kCases)), records.data()),
            LscResultSuccess);

  // The acknowledgements of the first two packets are not taken for reads:
  // record 0 is the engine's first read.
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.what);
    const ScanTestResult& r = records[i];
    EXPECT_EQ(r.Decoded, c.decoded);
    EXPECT_EQ(r.TailByte, c.tail);
    EXPECT_EQ(r.Symbology, c.symbology);
    EXPECT_EQ(r.DataLength, c.length);
    Bytes expected(24, kUntouched);
    if (c.decoded == 0) {
      expected[0] = 0;
    } else {
      std::copy_n(c.read.data.begin(), c.copied, expected.begin());
    }
    EXPECT_EQ(Bytes(r.Data, r.Data + 24), expected);
  }
}

TEST_F(ScanTestTest, AFailedReadEndsTheCollectionAndLeavesTheLaterRecords) {
  StartWithReads({{0x01, Text("FIRST"), 0x01}, {0x01, Text("SECOND"), 0x02}});
  EventWatch events;
  auto records = UntouchedRecords<5>();
  EXPECT_EQ(LSCHwScanTest(kSelector1, 5, records.data()), LscResultSuccess);

  EXPECT_EQ(records[0].Decoded, 1);
  EXPECT_EQ(records[0].DataLength, 5);
  EXPECT_EQ(records[1].TailByte, 0x02);
  EXPECT_EQ(records[1].DataLength, 6);
  for (size_t i = 2; i < 5; ++i) EXPECT_TRUE(SameRecord(records[i], UntouchedRecord())) << i;
  // The failed receive is the last wait: the trigger is released once it has
  // given up (five read time-outs after the last byte came), not after one
  // such wait for each record left.
  uint64_t last_byte_in = 0;
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.direction == sim::Direction::kPeerToHost &&
        byte.end_ns < TriggerWriteTimes(false).at(0))
      last_byte_in = byte.end_ns;
  }
  const uint64_t failed_receive = 5 * 850 * kNsPerMs;
  EXPECT_GE(TriggerWriteTimes(false).at(0) - last_byte_in, failed_receive);
  EXPECT_LT(TriggerWriteTimes(false).at(0) - last_byte_in, failed_receive + 5 * kNsPerMs);
  // The test still closes: trigger released, both closing packets sent.
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4143, 4145}));
  const std::vector<Bytes> packets = PacketBytes();
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[3], Framed(kRestore));
  EXPECT_EQ(engine().Parameter(0x89), 0x02);
}

TEST_F(ScanTestTest, OperatorPromptsOnlyOnTheDesktopPlatform) {
  for (const uint32_t platform_id : {platform::kPlatformWindowsCe, platform::kPlatformWindowsNt}) {
    SCOPED_TRACE(platform_id);
    StartWithReads({{0x01, Text("READ"), 0x00}}, platform_id);
    auto records = UntouchedRecords<1>();
    ASSERT_EQ(LSCHwScanTest(kSelector1, 1, records.data()), LscResultSuccess);
    EXPECT_EQ(records[0].Decoded, 1);
    if (platform_id == platform::kPlatformWindowsCe) {
      EXPECT_TRUE(Prompts().empty());
      continue;
    }
    ASSERT_EQ(Prompts().size(), 2u);
    const uint32_t style = platform::kMessageBoxOk | platform::kMessageBoxTopmost;
    EXPECT_EQ(Prompts()[0].text, "push trigger and push ok.");
    EXPECT_EQ(Prompts()[1].text, "release trigger");
    for (const sim::MessageBoxShown& box : Prompts()) {
      EXPECT_EQ(box.caption, "waiting");
      EXPECT_EQ(box.style, style);
    }
    // The first before the trigger is pulled, the second after it is released.
    const std::vector<engine::ReceivedPacket> packets = PacketsSinceStart();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_GT(Prompts()[0].time_ns, packets[1].time_ns);
    EXPECT_LE(Prompts()[0].time_ns, TriggerWriteTimes(true).at(0));
    EXPECT_GE(Prompts()[1].time_ns, TriggerWriteTimes(false).at(0));
    EXPECT_LT(Prompts()[1].time_ns, packets[2].time_ns);
  }
}

}  // namespace
}  // namespace vyn::test

// The engine model reading barcodes, as the driver meets it: one decode
// packet per trigger pull, the acknowledgement, the list of barcodes, the
// enables it honours and the faults of a read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/decode_reception.h"
#include "sim/engine/scan_engine.h"
#include "support/engine_test.h"

namespace vyn::test {
namespace {

using engine::Barcode;
using engine::DecodeFault;
using engine::EngineScenario;
using engine::Occurrence;
using engine::ReadOutcome;
using sim::Direction;
using sim::kNsPerMs;
using sim::ModemLine;

// Eight different non-zero values, so that a tail byte lost, swapped or replaced by the default
// zeros shows up in a comparison.
constexpr std::array<uint8_t, 8> kTail = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
const Bytes kInvalidInterrupt(std::begin(InvalidIntrPacket), std::end(InvalidIntrPacket));

// The decode packet of a barcode, built here from its definition.
Bytes DecodePacket(uint8_t code_type, const std::string& data,
                   const std::array<uint8_t, 8>& tail = {}) {
  // The length byte counts itself, the four bytes after it, the data and the eight tail bytes, but
  // nothing that Framed adds: "123" gives 13 + 3 = 16. It is a single byte, so data may be at most
  // 242 characters long.
  Bytes packet = {static_cast<uint8_t>(13 + data.size()), 0xF3, 0x00, 0x00, code_type};
  packet.insert(packet.end(), data.begin(), data.end());
  packet.insert(packet.end(), tail.begin(), tail.end());
  return Framed(packet);
}

class EngineDecodeTest : public EngineTest {
 protected:
  // Starts with the power-on state of the trigger: released.
  void StartReading(const EngineScenario& scenario) {
    Start(scenario);
    SetTriggerPulled(terminal(), false);
  }

  // Pulls the trigger, lets the scan end and the packet arrive, and releases
  // the trigger; what the engine sent on this read.
  Bytes Pull() {
    // Sent() returns the bytes since the start of the terminal, so the count taken here is where
    // this read's bytes begin.
    const size_t before = line().Sent(Direction::kPeerToHost).size();
    SetTriggerPulled(terminal(), true);
    // The 50 ms after the scan cover the packet's time on the wire. At 9600 baud a byte takes
    // about 1 ms, and the longest packet here, with 17 characters of data, has 30 bytes plus what
    // Framed adds. A much longer barcode would need more time, or its packet would be cut off in
    // the result.
    terminal().clock().AdvanceBy(engine().scenario().scan_time_ns + 50 * kNsPerMs);
    SetTriggerPulled(terminal(), false);
    const Bytes sent = line().Sent(Direction::kPeerToHost);
    return Bytes(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
  }

  // Pulls, and lets the driver take the result as it does.
  DecodeReception PullAndReceive() {
    SetTriggerPulled(terminal(), true);
    terminal().clock().AdvanceBy(engine().scenario().scan_time_ns + 50 * kNsPerMs);
    uint8_t data[256];
    uint16_t length = 0;
    uint8_t code_type = 0;
    uint8_t tail[8];
    const DecodeReception result = GetDecodeResult(data, &length, &code_type, tail);
    // The acknowledgement needs time to reach the engine before the trigger is released; a test
    // that looks at host_ack depends on this wait.
    terminal().clock().AdvanceBy(20 * kNsPerMs);
    SetTriggerPulled(terminal(), false);
    return result;
  }

  // Sets parameters the way the driver's upload does.
  void SendParameters(const Bytes& pairs) {
    // The length counts the five fixed bytes and the pairs: one plain pair gives 7, an extended
    // one with its 0xF0 gives 8.
    Bytes packet = {static_cast<uint8_t>(5 + pairs.size()), 0xC6, 0x04, 0x00, 0xFF};
    packet.insert(packet.end(), pairs.begin(), pairs.end());
    // ASSERT_EQ returns from the function it stands in, which is why this helper is void; a
    // failure here ends the helper but not the test that called it.
    ASSERT_EQ(Exchange(packet), kAckPacket);
  }

  // This is a reference to the model's own list, so a later call also shows the reads that ended
  // in between.
  const std::vector<engine::DecodeRead>& reads() { return engine().decode_mode().reads(); }
};

TEST_F(EngineDecodeTest, EachPullSendsTheNextBarcodeWhenItsScanEnds) {
  EngineScenario scenario;
  scenario.scan_time_ns = 80 * kNsPerMs;
  // The second barcode carries the control byte 0x1D and the byte 0xFF, which must pass unchanged.
  // Its literal is split because a hex escape takes in the hex digits that follow: "\x1D01" would
  // be one escape, not 0x1D and "01". The third has no data at all.
  scenario.barcodes = {{0x03, "123", kTail},
                       {0x0F,
                        "\x1D"
                        "01\xFF"},
                       {0x01, ""}};
  StartReading(scenario);

  const uint64_t pulled = now_ns();
  SetTriggerPulled(terminal(), true);
  // Stopping one nanosecond short and then adding it pins the end of the scan to the exact moment,
  // not just to a range.
  terminal().clock().AdvanceBy(80 * kNsPerMs - 1);
  EXPECT_TRUE(line().Sent(Direction::kPeerToHost).empty()) << "still scanning";
  terminal().clock().AdvanceBy(1);
  // Nothing had been sent up to now, so the first byte in this direction is the first byte of the
  // packet.
  const auto first =
      std::find_if(line().wire().begin(), line().wire().end(),
                   [](const sim::WireByte& b) { return b.direction == Direction::kPeerToHost; });
  ASSERT_NE(first, line().wire().end());
  // The first byte leaves at the very moment the scan ends, with no reply latency added.
  EXPECT_EQ(first->start_ns, pulled + 80 * kNsPerMs);
  terminal().clock().AdvanceBy(30 * kNsPerMs);
  EXPECT_EQ(line().Sent(Direction::kPeerToHost), DecodePacket(0x03, "123", kTail));

  // The driver takes it and acknowledges; the engine records the answer.
  uint8_t data[256];
  uint16_t length = 0;
  uint8_t code_type = 0;
  uint8_t tail[8];
  ASSERT_EQ(GetDecodeResult(data, &length, &code_type, tail), DecodeReception::kReceived);
  // GetDecodeResult has returned, but the engine still has to hear the acknowledgement before
  // host_ack can be set.
  terminal().clock().AdvanceBy(20 * kNsPerMs);
  ASSERT_EQ(reads().size(), 1u);
  EXPECT_EQ(reads()[0].outcome, ReadOutcome::kSent);
  EXPECT_EQ(reads()[0].barcode, 0);
  EXPECT_EQ(reads()[0].time_ns, pulled + 80 * kNsPerMs);
  EXPECT_TRUE(reads()[0].host_ack);
  EXPECT_GT(reads()[0].host_ack_ns, reads()[0].time_ns);
  // An acknowledgement that belongs to a read is booked on that read and must not also be counted
  // as unexpected.
  EXPECT_EQ(engine().decode_mode().unexpected_host_acks(), 0u);

  // Holding the trigger gives no second read; the next pull gives the next one.
  terminal().clock().AdvanceBy(500 * kNsPerMs);
  // 500 ms is more than six scan times of 80 ms, so an engine that went on reading while the
  // trigger is held would have added records by now.
  EXPECT_EQ(reads().size(), 1u);
  SetTriggerPulled(terminal(), false);
  EXPECT_EQ(Pull(), DecodePacket(0x0F,
                                 "\x1D"
                                 "01\xFF"));
  EXPECT_EQ(Pull(), DecodePacket(0x01, "")) << "no data: L = 13";
  // Pull() does not call GetDecodeResult, so this packet stays unanswered. The read after it went
  // ahead all the same: a missing acknowledgement does not hold up the list.
  EXPECT_FALSE(reads()[1].host_ack) << "nobody acknowledged";
}

TEST_F(EngineDecodeTest, AUsedUpListGivesNothingUnlessItRepeats) {
  struct Case {
    bool repeat;
    std::vector<int32_t> barcodes;  // met by four reads
  };
  // -1 stands for a read that found no barcode. With two barcodes, reads 3 and 4 find nothing, or
  // start over at 0 when the list repeats.
  for (const Case& c : {Case{false, {0, 1, -1, -1}}, Case{true, {0, 1, 0, 1}}}) {
    SCOPED_TRACE(c.repeat);
    EngineScenario scenario;
    scenario.barcodes = {{0x01, "A"}, {0x02, "B"}};
    scenario.repeat_barcodes = c.repeat;
    StartReading(scenario);
    for (int i = 0; i < 4; ++i) {
      const Bytes sent = Pull();
      // A pull that finds no barcode is still recorded as a read, so index i exists for all four
      // pulls.
      EXPECT_EQ(reads()[i].barcode, c.barcodes[i]);
      EXPECT_EQ(sent.empty(), c.barcodes[i] < 0);
    }
    EXPECT_EQ(reads()[2].outcome, c.repeat ? ReadOutcome::kSent : ReadOutcome::kNoBarcode);
  }
}

TEST_F(EngineDecodeTest, AReadEndedBeforeItsScanSendsNothingAndKeepsItsBarcode) {
  EngineScenario scenario;
  scenario.barcodes = {{0x01, "FIRST"}, {0x02, "SECOND"}};
  StartReading(scenario);

  SetTriggerPulled(terminal(), true);
  // 60 ms must stay below the scan time, which this scenario leaves at its default; with a shorter
  // scan the read would end normally and the test would lose its point.
  terminal().clock().AdvanceBy(60 * kNsPerMs);
  SetTriggerPulled(terminal(), false);  // released early
  terminal().clock().AdvanceBy(500 * kNsPerMs);
  SetTriggerPulled(terminal(), true);
  terminal().clock().AdvanceBy(60 * kNsPerMs);
  PowerCycle();  // the power goes early
  // The trigger is still held when the power returns, and that alone must not start a read. This
  // is why it is released below before the next pull.
  terminal().clock().AdvanceBy(500 * kNsPerMs);
  EXPECT_TRUE(line().Sent(Direction::kPeerToHost).empty());
  // A read broken off leaves no record, not even one with another outcome.
  EXPECT_TRUE(reads().empty());

  SetTriggerPulled(terminal(), false);
  EXPECT_EQ(Pull(), DecodePacket(0x01, "FIRST")) << "the power cycle did not move the list";
}

TEST_F(EngineDecodeTest, InAServiceModeAPullIsNoRead) {
  EngineScenario scenario;
  scenario.barcodes = {{0x01, "A1"}};
  StartReading(scenario);
  SendParameters({0x9F, 0x00, 0x89, 0x00});  // scan-test mode
  ASSERT_TRUE(engine().scan_test().active());

  // The scan test takes this pull over: it counts in reads_sent(), adds nothing to reads() and
  // leaves the list of barcodes where it was.
  const Bytes sent = Pull();
  EXPECT_EQ(engine().scan_test().reads_sent(), 1u);
  EXPECT_TRUE(reads().empty());
  EXPECT_NE(sent, DecodePacket(0x01, "A1"));

  SerPurgeRx();                  // the scan-test read is not the reply to what follows
  SendParameters({0x89, 0x02});  // back to reading
  EXPECT_EQ(Pull(), DecodePacket(0x01, "A1")) << "the barcode was still next";
}

// Each fault as its barcode names it on the first read, and engine-wide on
// the second read only.
TEST_F(EngineDecodeTest, FaultsOfARead) {
  struct Case {
    DecodeFault fault;
    // A pointer to the EngineFaults member that causes the same fault, so that one loop can set a
    // different member for each row.
    Occurrence engine::EngineFaults::*engine_wide;
    Bytes sent;  // for the packet of 0x03 "123"
    DecodeReception reception;
    bool host_ack;
  };
  const Bytes good = DecodePacket(0x03, "123");
  Bytes spoiled = good;
  // The cast lets 0xFF wrap to 0x00, so the last byte differs from the good one whatever its
  // value.
  spoiled.back() = static_cast<uint8_t>(spoiled.back() + 1);
  // The length byte still announces the full packet, but the last four bytes do not come.
  const Bytes truncated(good.begin(), good.end() - 4);
  // The last row differs from the others: the packet is good and the engine hears the
  // acknowledgement, and only CTS is withheld while the driver sends it. So the driver reports
  // kReceived and host_ack is true.
  const Case cases[] = {
      {DecodeFault::kInvalidInterrupt, &engine::EngineFaults::decode_invalid_interrupt,
       kInvalidInterrupt, DecodeReception::kInvalidInterrupt, false},
      {DecodeFault::kBadChecksum, &engine::EngineFaults::decode_bad_checksum, spoiled,
       DecodeReception::kNothing, false},
      {DecodeFault::kTruncated, &engine::EngineFaults::decode_truncated, truncated,
       DecodeReception::kNothing, false},
      {DecodeFault::kSilent,
       &engine::EngineFaults::decode_silent,
       {},
       DecodeReception::kNothing,
       false},
      {DecodeFault::kNoAckCts, &engine::EngineFaults::host_ack_no_cts, good,
       DecodeReception::kReceived, true},
  };
  for (const Case& c : cases) {
    for (const bool engine_wide : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "fault " << int(c.fault) << (engine_wide ? " engine-wide" : ""));
      EngineScenario scenario;
      // The list has one barcode and the engine-wide case reads twice; without repetition the
      // second read would find none.
      scenario.repeat_barcodes = true;
      scenario.barcodes = {{0x03, "123", {}, engine_wide ? DecodeFault::kNone : c.fault}};
      // Read 1 must pass untouched, which shows that the fault counts reads and does not simply
      // stay on.
      if (engine_wide) scenario.faults.*c.engine_wide = Occurrence::Only(2);
      StartReading(scenario);
      if (engine_wide) {
        ASSERT_EQ(PullAndReceive(), DecodeReception::kReceived) << "read 1 is clean";
      }
      // Both marks are taken after the clean read, so that its packet and its CTS change are not
      // taken for those of the faulty read.
      const size_t before = line().Sent(Direction::kPeerToHost).size();
      const uint64_t start = now_ns();

      EXPECT_EQ(PullAndReceive(), c.reception);

      const Bytes all = line().Sent(Direction::kPeerToHost);
      EXPECT_EQ(Bytes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.sent);
      EXPECT_EQ(reads().back().fault, c.fault);
      EXPECT_EQ(reads().back().host_ack, c.host_ack);
      EXPECT_EQ(ChangeTime(ModemLine::kCts, true, start), std::nullopt)
          << "no acknowledgement asked for it, or it was withheld";
    }
  }
}

TEST_F(EngineDecodeTest, WithEnablesHonouredASymbologySwitchedOffIsNotDecoded) {
  struct Case {
    const char* what;
    bool honour;
    Bytes parameters;  // pairs, 0xF0 before an extended number
    Barcode barcode;
    // Empty means that no packet is sent; the read is then still recorded, as kDisabled.
    Bytes sent;
  };
  // Twelve digits without an add-on; the rows append two or five digits to make one.
  const std::string upc = "036000291452";
  // Parameter 0x00 switches off both 0x01 and 0x13, so several code types can hang on one enable.
  // Parameter 0x10 chooses between add-ons ignored (0), required (1) and sent as they come (2).
  // When ignored, the packet differs from the barcode: 0x88 with 17 characters goes out as 0x08
  // with the first 12. When required, a plain 0x08 is not decoded.
  const Case cases[] = {
      {"switched off, not honoured", false, {0x00, 0x00}, {0x01, "A1"}, DecodePacket(0x01, "A1")},
      {"switched off", true, {0x00, 0x00}, {0x01, "A1"}, {}},
      {"switched off, other code type", true, {0x00, 0x00}, {0x13, "A1"}, {}},
      {"switched on", true, {0x00, 0x01}, {0x01, "A1"}, DecodePacket(0x01, "A1")},
      {"never sent counts as on", true, {0x07, 0x00}, {0x01, "A1"}, DecodePacket(0x01, "A1")},
      {"extended", true, {0xF0, 0x53, 0x00}, {0x23, "XY1"}, {}},
      {"code type in no row", true, {0x00, 0x00, 0x07, 0x00}, {0x0C, "Q"}, DecodePacket(0x0C, "Q")},
      {"UPC/EAN off", true, {0x03, 0x00}, {0x8B, upc + "12345"}, {}},
      {"add-ons as they come",
       true,
       {0x10, 0x02},
       {0x48, upc + "12"},
       DecodePacket(0x48, upc + "12")},
      {"add-on ignored", true, {0x10, 0x00}, {0x88, upc + "12345"}, DecodePacket(0x08, upc)},
      {"add-on ignored, plain read", true, {0x10, 0x00}, {0x08, upc}, DecodePacket(0x08, upc)},
      {"add-on required", true, {0x10, 0x01}, {0x08, upc}, {}},
      {"add-on required and there",
       true,
       {0x10, 0x01},
       {0x4A, "1234567012"},
       DecodePacket(0x4A, "1234567012")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineScenario scenario;
    scenario.honour_enables = c.honour;
    scenario.barcodes = {c.barcode};
    // Each row needs an engine that has forgotten the parameters of the row before. The row that
    // sends 0x03 off, for one, would otherwise spoil the UPC rows after it.
    StartReading(scenario);
    SendParameters(c.parameters);
    EXPECT_EQ(Pull(), c.sent);
    EXPECT_EQ(reads().back().outcome, c.sent.empty() ? ReadOutcome::kDisabled : ReadOutcome::kSent);
  }
}

TEST_F(EngineDecodeTest, ADecodePacketWaitingBehindAReplyIsForgottenAtPowerOff) {
  EngineScenario scenario;
  // The scan is much shorter than the reply latency, so a read can start and end while a reply is
  // still due.
  scenario.scan_time_ns = 10 * kNsPerMs;
  scenario.reply_latency_ns = 60 * kNsPerMs;
  scenario.barcodes = {{0x03, "111"}, {0x03, "222"}};
  StartReading(scenario);
  // A parameter send whose acknowledgement leaves 60 ms after it: the read
  // that ends meanwhile waits behind it, and the power goes before either.
  const Bytes parameters = Framed({0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11});
  // Written straight to the line, because Exchange would wait for the reply and the trigger has to
  // be pulled before that comes.
  ASSERT_EQ(line().Write(parameters.data(), static_cast<uint32_t>(parameters.size())),
            parameters.size());
  // Counted from the write: the packet has arrived by 15 ms and its reply is due about 60 ms after
  // that. The trigger is pulled at 15 ms, the scan ends at 25 ms and the power goes at 35 ms, with
  // both the reply and the decode packet still unsent.
  terminal().clock().AdvanceBy(15 * kNsPerMs);
  SetTriggerPulled(terminal(), true);
  terminal().clock().AdvanceBy(20 * kNsPerMs);
  ASSERT_EQ(reads().size(), 1u) << "the first read ended";
  SetEnginePower(terminal(), false);
  SetTriggerPulled(terminal(), false);
  // 100 ms runs well past the moment the reply was due, so a reply that survived power-off would
  // be seen here.
  terminal().clock().AdvanceBy(100 * kNsPerMs);
  EXPECT_TRUE(line().Sent(Direction::kPeerToHost).empty()) << "nothing left before power-off";

  SetEnginePower(terminal(), true);
  terminal().clock().AdvanceBy(200 * kNsPerMs);
  const Bytes sent = Pull();
  ASSERT_EQ(reads().size(), 2u);
  // A packet kept from before power-off and sent with this one would make the bytes on the line
  // differ from those recorded for this read.
  EXPECT_EQ(sent, reads().back().sent) << "the second read's own packet";
}

}  // namespace
}  // namespace vyn::test

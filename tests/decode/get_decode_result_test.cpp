// LSCHwGetDecodeResult as a caller meets it: the library started, configured,
// and reading barcodes from the engine model, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "VynHw.h"
#include "decode/edit_cases.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "platform/os.h"
#include "sim/engine/scan_engine.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

using engine::Barcode;
using engine::DecodeFault;
using engine::EngineScenario;
using Tail = std::array<uint8_t, engine::kBarcodeTailBytes>;

// Markers planted in the outputs before each read. A refusal writes length 0, so zero could not
// stand for "not written"; these values can, since no case here expects either of them from the
// library.
constexpr uint16_t kUntouchedLength = 0xBEEF;
constexpr uint32_t kUntouchedSymbology = 0x7777;
constexpr uint32_t kPollMs = 50;
// Virtual time, so a read that gets nothing costs about 40 polls and no real two seconds.
constexpr uint64_t kReadLimitNs = 2 * sim::kNsPerSecond;

// What one read gives the caller.
struct Delivery {
  int32_t result = LscResultCommFailed;
  uint32_t symbology = kUntouchedSymbology;
  uint16_t length = kUntouchedLength;
  std::string data;  // the delivered bytes; empty when the length was not set
};

// The default configuration, to change by case.
Config Defaults() {
  // As a default argument of StartReading this runs afresh at each such call, before the library
  // is started. Config copies the record, so the changes chained on in one case do not reach
  // another.
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  return Config(configuration);
}

// Drives the library from both ends: StartReading gives the engine model its list of barcodes,
// each Read uses up the next one through the library's calls, and LastRead shows how the engine
// saw that same read.
class GetDecodeResultTest : public LifecycleTest {
 protected:
  // Starts the library against an engine that meets `barcodes` and applies
  // `configuration` (the default one unless a case changes it).
  void StartReading(const std::vector<Barcode>& barcodes, const Config& configuration = Defaults(),
                    uint32_t addon_mode = 0, bool honour_enables = false) {
    // With honour_enables false the model sends a barcode even when the configuration has its
    // symbology off, which leaves the refusal to the library; the "slot 6 switched off" case
    // depends on this.
    EngineScenario scenario;
    scenario.barcodes = barcodes;
    scenario.honour_enables = honour_enables;
    StartEngine(scenario);
    // Written before LSCHwInit so that the value is in place whichever library call reads it, and
    // written even when 0 so that an earlier case's mode does not carry over.
    terminal().registry().SetDword(kDecodeOptionsKey, "WpcAddonMode", addon_mode);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    ASSERT_EQ(g_state.ModuleWorks, 1);
    ASSERT_EQ(LSCHwSetConfiguration(&configuration.record()), LscResultSuccess);
  }

  // One read as a caller makes it: pull the trigger, ask every 50 ms until
  // something is delivered or refused or 2 s have passed, release.
  Delivery Read() {
    Delivery d;
    uint8_t buffer[LscDecodeBufferSize];
    // Bytes the library counts in the length but never writes then show up as 0xEE instead of
    // whatever was on the stack.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(LSCHwStartScan(), LscResultSuccess);
    const uint64_t deadline = now_ns() + kReadLimitNs;
    while (true) {
      d.result = LSCHwGetDecodeResult(buffer, &d.length, &d.symbology);
      // LscResultCommFailed with the length still at its marker means that nothing has come yet.
      // Both checks are needed: a power cycle returns its own result but leaves the length alone,
      // while a written length ends the loop whatever the result. The deadline is looked at after
      // the ask, so there is at least one ask, and a read that gets nothing lasts the full limit.
      if (d.result != LscResultCommFailed || d.length != kUntouchedLength || now_ns() >= deadline) {
        break;
      }
      // Moves the virtual clock on; the loop's deadline is measured on that clock.
      os::Sleep(kPollMs);
    }
    EXPECT_EQ(LSCHwStopScan(), LscResultSuccess);
    // Without this check a read that got nothing would copy 0xBEEF, that is 48879, bytes. A
    // refusal's length of 0 gives an empty string.
    if (d.length != kUntouchedLength) d.data.assign(buffer, buffer + d.length);
    return d;
  }

  // Call it only after a read has reached the engine, since back() needs a non-empty list.
  const engine::DecodeRead& LastRead() { return engine().decode_mode().reads().back(); }
};

// Consecutive values from `first` on, wrapping after 255: TailOf(0x40) is 0x40, 0x41, 0x42 and so
// on.
Tail TailOf(uint8_t first) {
  Tail tail;
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(first + i);
  return tail;
}

TEST_F(GetDecodeResultTest, EveryEngineCodeArrivesWithItsCallerCode) {
  struct Row {
    uint8_t engine_code;
    std::string data;
    uint32_t symbology;
    std::string delivered;  // as the default configuration edits it
  };
  const std::string upc_e = "01234565";
  const std::string ean8 = "12345670";
  const std::string ean13 = "4006381333931";
  // In the UPC/EAN rows, engine code bit 0x40 marks a two-digit add-on and becomes 0x4000 in the
  // caller's symbology; bit 0x80 marks five digits and becomes 0x2000. So 0x08 gives 3, 0x48 gives
  // 0x4003 and 0x88 gives 0x2003.
  const Row rows[] = {
      {0x01, "ABC1", 8, "*ABC1*"},
      {0x02, "a1.b", 9, "A1.B"},
      {0x03, "VYN128", 13, "VYN128"},
      {0x04, kUpc, 10, kUpc},  // its check character verified
      {0x05, "123456", 16, "123456"},
      {0x06, "1234", 11, "1234"},
      {0x07, "CODE93", 12, "CODE93"},
      {0x08, kUpc, 3, kUpc},
      {0x48, kUpc + "12", 0x4003, kUpc + "12"},
      {0x88, kUpc + "12345", 0x2003, kUpc + "12345"},
      {0x09, upc_e, 7, upc_e},
      {0x49, upc_e + "12", 0x4007, upc_e + "12"},
      {0x89, upc_e + "12345", 0x2007, upc_e + "12345"},
      {0x0A, ean8, 5, ean8},
      {0x4A, ean8 + "12", 0x4005, ean8 + "12"},
      {0x8A, ean8 + "12345", 0x2005, ean8 + "12345"},
      {0x0B, ean13, 2, ean13},
      {0x4B, ean13 + "12", 0x4002, ean13 + "12"},
      {0x8B, ean13 + "12345", 0x2002, ean13 + "12345"},
      {0x0E, "12345", 14, "12345"},
      // Mapped to 15; the editing reports GS1-128 as 13, its leading GS dropped.
      {0x0F, std::string("\x1D") + "0112345678901231", 13, "0112345678901231"},
      {0x13, "ABC", 8, "*ABC*"},
      {0x23, "12345678901234", 18, "12345678901234"},
      {0x24, "12345678901234", 17, "12345678901234"},
      {0x25, "X1", 19, "X1"},
      // Mapped to 23; reported as 13 unless slot 9 Option bit 6 is set.
      {0x26, "ISBT", 13, "ISBT"},
  };
  std::vector<Barcode> barcodes;
  for (const Row& row : rows) {
    // size() is taken before the push, so row i gets a tail starting at i * 8. The 26 rows start
    // at 0, 8, up to 200, all different and below 256, so a tail left over from the previous read
    // fails the comparison below.
    barcodes.push_back(
        {row.engine_code, row.data, TailOf(static_cast<uint8_t>(barcodes.size() * 8))});
  }
  StartReading(barcodes);

  // The order of `rows` must stay the order of `barcodes`: read i is checked against row i.
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "engine code 0x" << std::hex << int{rows[i].engine_code});
    const Delivery d = Read();
    EXPECT_EQ(d.result, LscResultSuccess);
    EXPECT_EQ(d.symbology, rows[i].symbology);
    EXPECT_EQ(d.data, rows[i].delivered);
    EXPECT_TRUE(LastRead().host_ack);
    const Tail tail = TailOf(static_cast<uint8_t>(i * 8));
    EXPECT_EQ(std::memcmp(g_state.LastDecodeTail, tail.data(), tail.size()), 0)
        << "the tail is kept for the focus command";
  }
}

// Results that depend on the configuration: each case starts the library
// afresh with the default configuration changed as it says.
struct ConfiguredCase {
  const char* what;
  Barcode barcode;
  Config config;
  uint32_t addon_mode;  // registry "WpcAddonMode"
  // In the tables below, 0 goes with delivered data and 106 with a refusal, which also has
  // symbology 0 and no data.
  int32_t result;
  // Zero alone does not mean a refusal: an engine code without a mapping is delivered with
  // symbology 0.
  uint32_t symbology;
  std::string delivered;
};

class ConfiguredReadTest : public GetDecodeResultTest {
 protected:
  // One barcode and one start of the library per case, so the cases can be reordered or added to
  // freely.
  void Run(const std::vector<ConfiguredCase>& cases) {
    for (const ConfiguredCase& c : cases) {
      SCOPED_TRACE(c.what);
      StartReading({c.barcode}, c.config, c.addon_mode);
      const Delivery d = Read();
      EXPECT_EQ(d.result, c.result);
      EXPECT_EQ(d.symbology, c.symbology);
      EXPECT_EQ(d.data, c.delivered);
      // Compared apart from the data because `data` is empty both for length 0 and for a length
      // never written; only this check tells a refusal from silence.
      EXPECT_EQ(d.length, c.delivered.size()) << "a refusal sets the length to 0";
      EXPECT_TRUE(LastRead().host_ack) << "the packet itself was good";
    }
  }
};

// clang-format off
TEST_F(ConfiguredReadTest, CheckCharactersPassAndFail) {
  // Codabar sums its character values modulo 16: "a1.b" is 16 + 1 + 14 + 17 = 48, which divides
  // evenly, while "a1-b" is 16 + 1 + 10 + 17 = 44, which does not. The check character stands
  // before the stop character, so removing it gives "A1B". For slot 6, 03600029145 gives 3 * 14 +
  // 16 = 58, so the check digit is 2 and a final 3 is refused.
  Run({
      {"Codabar verified, check removed", {0x02, "a1.b"}, Defaults().Verify(1, 1).Transmit(1, 0), 0, 0, 9, "A1B"},
      {"Codabar verified, wrong", {0x02, "a1-b"}, Defaults().Verify(1, 1), 0, 106, 0, ""},
      {"Codabar not verified", {0x02, "a1-b"}, Defaults(), 0, 0, 9, "A1-B"},
      {"slot 6 modulus 10, kept", {0x04, kUpc}, Defaults(), 0, 0, 10, kUpc},
      {"slot 6 modulus 10, removed", {0x04, kUpc}, Defaults().Transmit(6, 0), 0, 0, 10, "03600029145"},
      {"slot 6 modulus 10, wrong", {0x04, "036000291453"}, Defaults(), 0, 106, 0, ""},
      {"slot 11 type 1", {0x05, "12345675"}, Defaults().Verify(11, 1), 0, 0, 16, "12345675"},
      {"slot 11 type 1, wrong", {0x05, "12345674"}, Defaults().Verify(11, 1), 0, 106, 0, ""},
      {"slot 11 type 2", {0x05, "1234561234567891"}, Defaults().Verify(11, 2), 0, 0, 16, "1234561234567891"},
      {"slot 11 type 2, too short", {0x05, "12345612345678"}, Defaults().Verify(11, 2), 0, 106, 0, ""},
      {"slot 11 type 3", {0x05, "1234561234567892"}, Defaults().Verify(11, 3), 0, 0, 16, "1234561234567892"},
      {"slot 11 type 4, removed", {0x05, kUpc}, Defaults().Verify(11, 4).Transmit(11, 0), 0, 0, 16, "03600029145"},
      {"slot 11 type 4, wrong", {0x05, "036000291453"}, Defaults().Verify(11, 4), 0, 106, 0, ""},
  });
}

TEST_F(ConfiguredReadTest, UpcEanVariantsAreGatedAndTheirAddOnsCut) {
  // Slot 2 gates the add-on variants and slot 3 the plain EAN-13 code. With slot 2 off, add-on
  // mode 1 cuts the add-on and reports the plain symbology: 14 characters become 12, and 0x4003
  // becomes 3. Mode 0 refuses the barcode instead. Cutting five characters from "12345" would
  // leave nothing, so that data stays whole and keeps 0x2003.
  Run({
      {"add-on variant on", {0x48, kUpc + "12"}, Defaults(), 0, 0, 0x4003, kUpc + "12"},
      {"add-on variant off, cut", {0x48, kUpc + "12"}, Defaults().Off(2), 1, 0, 3, kUpc},
      {"add-on variant off, no add-on mode", {0x48, kUpc + "12"}, Defaults().Off(2), 0, 106, 0, ""},
      {"nothing to cut from five", {0x88, "12345"}, Defaults().Off(2), 1, 0, 0x2003, "12345"},
      {"plain code needs slot 3, not 2", {0x0B, "4006381333931"}, Defaults().Off(3), 0, 106, 0, ""},
      {"code in no row", {0x0C, "A1X"}, Defaults(), 0, 0, 0, "A1X"},
      {"code in no row, no data", {0x0C, ""}, Defaults(), 0, 106, 0, ""},
  });
}

// One case per family of editing; the rule table itself is tested on DataEdit.
TEST_F(ConfiguredReadTest, DataIsEditedForTheCaller) {
  // The literals are split after \x1D because a hex escape takes in every hex digit that follows
  // it; joined to "0112" it would no longer be the single GS character. The removals can be
  // counted: Transmit(10, 0) with Verify(10, 3) takes seven characters to five, and Option(12, 1)
  // takes sixteen to fourteen.
  Run({
      {"Code 39 check removed", {0x01, "ABC1"}, Defaults().Transmit(0, 0), 0, 0, 8, "*ABC*"},
      {"GS1-128 identifier", {0x0F, "\x1D" "0112345678901231"}, Defaults().Option(9, 0x04), 0, 0, 13, "]C10112345678901231"},
      {"GS1-128 GS prefix", {0x0F, "\x1D" "01123\x1D" "10AB"}, Defaults().Option(9, 0x0A), 0, 0, 13, "\x1D" "01123\x1D" "10AB"},
      {"Code 128 keeps its own code", {0x26, "ISBT"}, Defaults().Option(9, 0x40), 0, 0, 23, "ISBT"},
      {"Code 128 outside its window", {0x03, "ABCDEF"}, Defaults().Window(9, 2, 5), 0, 106, 0, ""},
      {"two check characters removed", {0x0E, "1234567"}, Defaults().Verify(10, 3).Transmit(10, 0), 0, 0, 14, "12345"},
      {"first two characters removed", {0x24, "0112345678901231"}, Defaults().Option(12, 1), 0, 0, 17, "12345678901231"},
      {"slot 6 switched off", {0x04, kUpc}, Defaults().Off(6), 0, 106, 0, ""},
      {"variable length outside its window", {0x25, std::string(75, '9')}, Defaults(), 0, 106, 0, ""},
  });
}
// clang-format on

// The longest decode packet (242 data bytes) is delivered whole, and the
// reads after it get their own barcodes, not the rest of the long one.
TEST_F(GetDecodeResultTest, TheLongestBarcodeIsDeliveredAndTheNextReadsWork) {
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  // 255 is the most the byte field holds, so no slot's upper limit can refuse the 242 characters.
  for (LscSymbologySlot& slot : configuration.Slot) slot.MaxLength = 255;
  const std::string longest(engine::kLongestBarcodeData, 'L');
  StartReading({Barcode{0x03, longest}, Barcode{0x03, "VYN128"}, Barcode{0x03, "VYN129"}},
               Config(configuration));
  const Delivery first = Read();
  EXPECT_EQ(first.result, LscResultSuccess);
  EXPECT_EQ(first.data, longest);
  EXPECT_EQ(Read().data, "VYN128");
  EXPECT_EQ(Read().data, "VYN129");
}

TEST_F(GetDecodeResultTest, InvalidInterruptPowerCyclesTheEngine) {
  // Slot 7 off shows as parameter 0x06 at 0 in the engine, which is checked now and again after
  // the power cycle.
  StartReading({{0, "", {}, DecodeFault::kInvalidInterrupt}, {0x01, "AFTER"}}, Defaults().Off(7));
  ASSERT_EQ(engine().Parameter(0x06), 0);
  // The count, the cleared debug lines and the event watch all come after the start, so that its
  // own power-on and messages are not taken for those of the read.
  const uint32_t power_ons = engine().counts().power_ons;
  terminal().ClearDebugLines();
  EventWatch events;

  const Delivery d = Read();
  EXPECT_EQ(d.result, LscResultPowerCycled);
  EXPECT_EQ(d.symbology, kUntouchedSymbology);
  EXPECT_EQ(d.length, kUntouchedLength);
  EXPECT_EQ(engine().counts().power_ons, power_ons + 1);
  EXPECT_TRUE(HasLine(debug_lines(), "Excep@K,1,[VYN] detect invalid intr\r\n"));
  EXPECT_FALSE(LastRead().host_ack);
  // Trigger pulled, the packet, trigger released, power down, and the
  // bring-up: power on, speed, revision, upload; then the caller's release.
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4143, 4152, 4145, 4141, 4142, 4139, 4140, 4147,
                                                   4148, 4153, 4154, 4149, 4150, 4145}));
  // The third value tells how the packet ended: 1 for the invalid interrupt here, 6 for a spoiled
  // packet, 3 for an acknowledgement without CTS and 0 for a delivery.
  EXPECT_EQ(events.Records()[1], Event(4152, 0, 1));

  // The engine came back with the configuration, and reads again.
  EXPECT_EQ(engine().baud(), 115200u);
  EXPECT_EQ(engine().Parameter(0x06), 0);
  const Delivery after = Read();
  EXPECT_EQ(after.result, LscResultSuccess);
  EXPECT_EQ(after.data, "*AFTER*");
}

TEST_F(GetDecodeResultTest, InvalidInterruptGivesNineEvenWhenThePowerUpFails) {
  StartReading({{0, "", {}, DecodeFault::kInvalidInterrupt}});
  // Read() would ask at once and leave no moment to change the engine. The faults have to be set
  // after the start, which needs the parameters accepted, and before the ask that sets off the
  // power cycle.
  ASSERT_EQ(LSCHwStartScan(), 0);
  os::Sleep(200);  // the packet is in
  engine::EngineFaults refusing;
  refusing.refuse_parameters = engine::Occurrence::Always();
  engine().SetFaults(refusing);
  uint8_t buffer[LscDecodeBufferSize];
  uint16_t length = kUntouchedLength;
  uint32_t symbology = kUntouchedSymbology;

  EXPECT_EQ(LSCHwGetDecodeResult(buffer, &length, &symbology), LscResultPowerCycled);
  EXPECT_EQ(g_state.ModuleWorks, 0);
  EXPECT_TRUE(HasLine(debug_lines(), "Excep@K,1,[VYN] Fw does not work. power disable\r\n"));
}

TEST_F(GetDecodeResultTest, SpoiledPacketIsNotAcknowledgedAndGivesNothing) {
  for (const DecodeFault fault : {DecodeFault::kBadChecksum, DecodeFault::kTruncated}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The tail must not be zero: the last check looks for eight zero bytes, and a zero tail
    // wrongly kept would pass it.
    StartReading({{0x03, "VYN128", TailOf(0x40), fault}});
    EventWatch events;
    const uint64_t start = now_ns();

    const Delivery d = Read();
    EXPECT_EQ(d.result, LscResultCommFailed);
    EXPECT_EQ(d.symbology, kUntouchedSymbology);
    EXPECT_EQ(d.length, kUntouchedLength);
    EXPECT_GE(now_ns() - start, kReadLimitNs) << "the caller asked until its limit";
    EXPECT_FALSE(LastRead().host_ack);
    EXPECT_EQ(engine().decode_mode().host_acks(), 0u);
    EXPECT_EQ(events.Records()[1], Event(4152, 0, 6));
    EXPECT_EQ(std::count(g_state.LastDecodeTail, g_state.LastDecodeTail + 8, 0), 8)
        << "the tail of a spoiled packet is not kept";
  }
}

TEST_F(GetDecodeResultTest, AcknowledgementWithoutCtsStillDelivers) {
  StartReading({{0x03, "VYN128", {}, DecodeFault::kNoAckCts}});
  EventWatch events;
  const Delivery d = Read();
  EXPECT_EQ(d.result, LscResultSuccess);
  EXPECT_EQ(d.symbology, 13u);
  EXPECT_EQ(d.data, "VYN128");
  EXPECT_TRUE(LastRead().host_ack) << "sent after the driver's 1000 ms wait";
  const std::vector<EventRecord> records = events.Records();
  // Trigger pulled, the missing CTS, the delivery with engine code 0x03 and its 6 characters,
  // trigger released.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], Event(4152, 0, 3));
  EXPECT_EQ(records[2], Event(4152, 0, 0, 0x03, 6));
}

TEST_F(GetDecodeResultTest, SymbologySwitchedOffByTheUploadIsNotDecoded) {
  // Code 39 off; slot 9 Option bit 1 keeps parameter 0x08 (Code 128) off
  // while GS1-128 stays on.
  const std::vector<Barcode> barcodes = {
      {0x01, "ABC1"}, {0x03, "VYN128"}, {0x0F, std::string("\x1D") + "0112"}, {0x02, "a1.b"}};
  // The final true makes the engine model obey the uploaded enables, so what is switched off is
  // never sent to the library.
  StartReading(barcodes, Defaults().Off(0).Option(9, 0x02), 0, true);
  ASSERT_EQ(engine().Parameter(0x00), 0);
  ASSERT_EQ(engine().Parameter(0x08), 0);

  for (const char* what : {"Code 39", "Code 128"}) {
    SCOPED_TRACE(what);
    const Delivery d = Read();
    EXPECT_EQ(d.result, LscResultCommFailed);
    EXPECT_EQ(d.length, kUntouchedLength) << "nothing came";
    // The engine itself passed over the barcode. That still uses up its place in the list, so the
    // next read meets the next barcode.
    EXPECT_EQ(LastRead().outcome, engine::ReadOutcome::kDisabled);
  }
  // The leading GS is dropped, and the delivery shows that GS1-128 stayed on while Code 128 was
  // off.
  EXPECT_EQ(Read().data, "0112");
  EXPECT_EQ(Read().data, "A1.B");
}

}  // namespace
}  // namespace vyn::test

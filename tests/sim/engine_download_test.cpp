// The engine model's download mode as the wire shows it: escape commands and
// the phases they move it through, the checks on each block, what power-off
// and the faults do, and the revision a downloaded image brings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/engine/download_mode.h"
#include "sim/scenario_file.h"
#include "support/engine_test.h"

namespace vyn::test {
namespace {

using engine::DownloadMode;
using engine::DownloadPhase;
using engine::EscapeCommand;
using sim::kNsPerMs;

// Each escape command opens with 0x1B and closes with 0x0D. The two prepare commands differ only
// in their fifth byte, 0x21 then 0x0F, and the tests send them in that order.
const Bytes kFirstPrepare = {0x1B, 0x58, 0x4C, 0x54, 0x21, 0x0D};
const Bytes kSecondPrepare = {0x1B, 0x58, 0x4C, 0x54, 0x0F, 0x0D};
const Bytes kTransfer = {0x1B, 0x58, 0x4F, 0x0D};
const Bytes kSMode = {0x1B, 0x55, 0x2A, 0x0D};
const Bytes kEot = {0x04};
const Bytes kAck = {0x06};
const Bytes kNak = {0x15};
const Bytes kNothing = {};

// A block as XMODEM frames it, from up to 128 data bytes filled with 0x1A.
Bytes Block(uint8_t number, const Bytes& data) {
  // A block is 3 header bytes, 128 data bytes and 1 checksum byte. Filling all 132 with 0x1A first
  // means short data needs no separate padding step; data past 128 bytes is dropped.
  Bytes block(132, 0x1A);
  block[0] = 0x01;
  block[1] = number;
  // Number and complement add up to 0xFF, so block 2 carries 0xFD here.
  block[2] = static_cast<uint8_t>(0xFF - number);
  for (size_t i = 0; i < data.size() && i < 128; ++i) block[3 + i] = data[i];
  uint8_t sum = 0;
  // The sum covers the data and its fill but not the header, and keeps only the low byte. An empty
  // block sums to 128 * 0x1A = 0x0D00, so its checksum is 0x00.
  for (size_t i = 3; i < 131; ++i) sum = static_cast<uint8_t>(sum + block[i]);
  block[131] = sum;
  return block;
}

class EngineDownloadTest : public EngineTest {
 protected:
  const DownloadMode& download() { return engine().download(); }

  // Sends the bytes at the port's speed and returns what the engine sent
  // back meanwhile that reached the port.
  Bytes Send(const Bytes& bytes) {
    // The wire record also holds earlier traffic, so the answer is looked for only from this point
    // on.
    const size_t from = line().wire().size();
    EXPECT_TRUE(SerSend(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Time is virtual and has to be advanced here: long enough for the bytes to leave at the
    // host's current speed, then 20 ms for the engine to answer. The host's speed counts, even
    // where the engine listens at another.
    const uint64_t transfer_ns = bytes.size() * sim::SerialLine::ByteTimeNs(SerGetBaudrate());
    terminal().clock().AdvanceBy(transfer_ns + 20 * kNsPerMs);
    Bytes answer;
    for (size_t i = from; i < line().wire().size(); ++i) {
      const sim::WireByte& byte = line().wire()[i];
      if (byte.direction == sim::Direction::kPeerToHost && byte.delivered) {
        answer.push_back(byte.value);
      }
    }
    // The answer was taken from the wire record, not read through the driver, so its bytes are
    // cleared from the receive side before a later exchange could take them for its own reply.
    SerPurgeRx();
    return answer;
  }

  // Brings the engine to the point where it takes blocks.
  void EnterTransfer() {
    // The order is fixed: the engine changes to 115200 after answering the second prepare command,
    // so the host has to follow before it sends the transfer command. The NAK that comes back is
    // the XMODEM receiver's call for the first block.
    ASSERT_EQ(Send(kFirstPrepare), kAck);
    ASSERT_EQ(Send(kSecondPrepare), kAck);
    ASSERT_TRUE(SerSetBaudrate(kBaud115200));
    ASSERT_EQ(Send(kTransfer), kNak);
    ASSERT_EQ(download().phase(), DownloadPhase::kReceiving);
  }
};

TEST_F(EngineDownloadTest, CommandsMoveItThroughDownloadModeAndBack) {
  Start();
  ASSERT_EQ(Send(kFirstPrepare), kAck);
  EXPECT_EQ(download().phase(), DownloadPhase::kPrepared);
  EXPECT_EQ(engine().baud(), 9600u);
  ASSERT_EQ(Send(kSecondPrepare), kAck) << "answered at 9600";
  EXPECT_EQ(download().phase(), DownloadPhase::kReady);
  EXPECT_EQ(engine().baud(), 115200u) << "once the answer has left";

  // The host is still at 9600 here while the engine listens at 115200. The lost command leaves the
  // engine ready, so the same command works once the speeds match, and it is missing from the
  // escapes compared at the end.
  EXPECT_EQ(Send(kTransfer), kNothing) << "sent at 9600, it is lost";
  ASSERT_TRUE(SerSetBaudrate(kBaud115200));
  ASSERT_EQ(Send(kTransfer), kNak);
  EXPECT_EQ(download().phase(), DownloadPhase::kReceiving);
  EXPECT_EQ(Send(Block(1, Text("Ver. TM11K02\r\n"))), kAck);
  EXPECT_EQ(Send(kEot), kAck);
  EXPECT_EQ(download().phase(), DownloadPhase::kReceived);
  EXPECT_EQ(engine().baud(), 9600u);
  EXPECT_EQ(download().images(), 1u);
  EXPECT_EQ(engine().revision(), "Ver. TM06J03m") << "the image is not running yet";

  // The engine went back to 9600 after the end of transmission, so the host must too, or the next
  // command would be lost.
  ASSERT_TRUE(SerSetBaudrate(kBaud9600));
  EXPECT_EQ(Send(kSMode), kNothing);
  EXPECT_EQ(download().phase(), DownloadPhase::kNormal);
  EXPECT_EQ(engine().revision(), "Ver. TM11K02");
  const std::optional<Bytes> reply = Exchange(kRevisionRequest);
  ASSERT_NE(reply, std::nullopt) << "packets are answered again";
  // The text starts after the reply's first 4 bytes and stops before the CR LF that followed it in
  // the block.
  EXPECT_EQ(Bytes(reply->begin() + 4, reply->end()), Text("Ver. TM11K02"));

  std::vector<EscapeCommand> commands;
  for (const engine::ReceivedEscape& escape : download().escapes()) {
    EXPECT_TRUE(escape.acted_on);
    commands.push_back(escape.command);
  }
  EXPECT_EQ(commands,
            (std::vector<EscapeCommand>{EscapeCommand::kFirstPrepare, EscapeCommand::kSecondPrepare,
                                        EscapeCommand::kTransfer, EscapeCommand::kSMode}));
}

TEST_F(EngineDownloadTest, EachBlockIsCheckedAndTheExpectedNumberWaitsForItsBlock) {
  Start();
  EnterTransfer();
  const Bytes first = Block(1, Text("first"));
  const Bytes second = Block(2, Text("second"));
  Bytes bad_complement = second;
  // The right complement of 2 is 0xFD, so 0xFC spoils only the header check.
  bad_complement[2] = 0xFC;
  Bytes bad_checksum = second;
  bad_checksum[131] ^= 0x01;
  struct Case {
    const char* name;
    Bytes block;
    Bytes answer;
  };
  // The cases run in order on one transfer. After block 1 the engine expects 2 and keeps expecting
  // it through the refusals. A repeated block 1 is acknowledged, as XMODEM needs when a sender
  // missed the ACK, but its data is not stored again.
  const Case cases[] = {
      {"block 1", first, kAck},
      {"wrong complement", bad_complement, kNak},
      {"wrong checksum", bad_checksum, kNak},
      {"block 3 before block 2", Block(3, Text("third")), kNak},
      {"block 1 again", first, kAck},
      {"block 2", second, kAck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(c.block), c.answer);
  }
  ASSERT_EQ(Send(kEot), kAck);
  // Dropping 3 header bytes and the checksum leaves 128 bytes per block, fill included, so the
  // image is 256 bytes.
  Bytes image = Bytes(first.begin() + 3, first.end() - 1);
  image.insert(image.end(), second.begin() + 3, second.end() - 1);
  EXPECT_EQ(download().image(), image) << "each block once, in order";
  // The block record counts refused and repeated blocks too, six here, unlike the image.
  EXPECT_EQ(download().blocks().size(), std::size(cases));
}

TEST_F(EngineDownloadTest, AnEscapeByteOnlyStartsACommandThatFollows) {
  Start();
  // A parameter send 27 bytes long begins with 0x1B like a command.
  Bytes packet = {0x1B, 0xC6, 0x04, 0x00, 0xFF};
  // Five leading bytes and 11 number-value pairs make 27. The numbers run from 0x30 to 0x3A, so
  // checking parameter 0x3A below shows that the packet was taken to its last pair.
  for (uint8_t number = 0x30; packet.size() < 0x1B; ++number) {
    packet.push_back(number);
    packet.push_back(0x01);
  }
  EXPECT_EQ(Exchange(packet), kAckPacket);
  EXPECT_EQ(engine().Parameter(0x3A), 0x01);

  // Commands out of their phase are heard and left alone.
  EXPECT_EQ(Send(kTransfer), kNothing);
  EXPECT_EQ(Send(kSMode), kNothing);
  EXPECT_EQ(download().phase(), DownloadPhase::kNormal);
  ASSERT_EQ(download().escapes().size(), 2u);
  EXPECT_FALSE(download().escapes()[0].acted_on);
  EXPECT_FALSE(download().escapes()[1].acted_on);
  EXPECT_NE(Exchange(kRevisionRequest), std::nullopt);
}

TEST_F(EngineDownloadTest, SilentEngineHearsTheCommandsAndStaysNormal) {
  engine::EngineScenario scenario;
  scenario.faults.silent = true;
  Start(scenario);
  EXPECT_EQ(Send(kFirstPrepare), kNothing);
  EXPECT_EQ(Send(kSecondPrepare), kNothing);
  EXPECT_EQ(download().phase(), DownloadPhase::kNormal);
  ASSERT_EQ(download().escapes().size(), 2u);
  EXPECT_FALSE(download().escapes()[0].acted_on);
}

// Power-off ends download mode wherever it is; an image takes effect only
// when its end of transmission came.
TEST_F(EngineDownloadTest, PowerOffEndsDownloadModeAndACompleteImageTakesEffect) {
  struct Case {
    const char* name;
    bool eot;
    const char* revision;
  };
  const Case cases[] = {
      {"during the transfer", false, "Ver. TM06J03m"},
      {"after the end of transmission", true, "Ver. TM11K02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    EnterTransfer();
    ASSERT_EQ(Send(Block(1, Text("Ver. TM11K02"))), kAck);
    if (c.eot) {
      ASSERT_EQ(Send(kEot), kAck);
    }
    const Bytes half = Block(2, {});
    // Only 20 of the 132 bytes are sent, so power goes off inside a block. After the end of
    // transmission the engine is no longer receiving and is back at 9600 while the host stays at
    // 115200, so there the same bytes leave no abandoned block.
    ASSERT_TRUE(SerSend(half.data(), 20));
    terminal().clock().AdvanceBy(5 * kNsPerMs);
    PowerCycle();
    EXPECT_EQ(download().phase(), DownloadPhase::kNormal);
    EXPECT_EQ(download().images(), c.eot ? 1u : 0u);
    EXPECT_EQ(engine().revision(), c.revision);
    EXPECT_EQ(engine().baud(), 9600u);
    EXPECT_EQ(download().abandoned(), c.eot ? 0u : 1u) << "the half block";
  }
}

TEST(EngineImageRevision, TakenFromTheVerTextUpToItsEnd) {
  struct Case {
    const char* name;
    Bytes image;
    std::optional<std::string> revision;
  };
  Bytes long_text = Text("Ver. ");
  // With no end mark in 100 bytes, the length limit decides: 5 bytes of "Ver. " and 59 of 'x' make
  // 64.
  long_text.resize(100, 'x');
  Bytes with_zero = Text("..Ver. TM11K02");
  with_zero.push_back(0x00);
  with_zero.push_back('z');
  Bytes with_fill = Text("Ver. TM12");
  with_fill.resize(128, 0x1A);
  const Case cases[] = {
      {"no text", Text("firmware without a name"), std::nullopt},
      {"ends at CR", Text("boot Ver. TM11K02\r\nrest"), "Ver. TM11K02"},
      {"ends at LF", Text("Ver. A1\nVer. B2"), "Ver. A1"},
      {"ends at zero", with_zero, "Ver. TM11K02"},
      {"ends at the fill", with_fill, "Ver. TM12"},
      {"at most 64 bytes", long_text, std::string("Ver. ") + std::string(59, 'x')},
      {"case matters", Text("ver. TM11K02"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DownloadMode::RevisionInImage(c.image), c.revision);
  }
}

// The faults a scenario text sets, and whether it read without errors.
engine::EngineFaults ParseFaults(const std::string& text, std::vector<std::string>* errors) {
  sim::Scenario scenario;
  sim::ParseScenario("[engine.faults]\n" + text, &scenario, errors);
  return scenario.engine.faults;
}

TEST(EngineDownloadScenario, FaultKeysRead) {
  std::vector<std::string> errors;
  const engine::EngineFaults faults =
      ParseFaults("transfer_answer = 06 15\nnak_blocks = only 2\neot_unanswered = yes\n", &errors);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(faults.transfer_answer, (Bytes{0x06, 0x15}));
  EXPECT_EQ(faults.nak_blocks, engine::Occurrence::Only(2));
  EXPECT_TRUE(faults.eot_unanswered);

  // The answer has three states: unset means the default NAK, an empty list means silence, and a
  // filled list gives the bytes to send.
  EXPECT_EQ(ParseFaults("transfer_answer = None\n", &errors).transfer_answer, Bytes{})
      << "answers nothing at all";
  EXPECT_EQ(engine::EngineFaults{}.transfer_answer, std::nullopt) << "NAK by default";
  EXPECT_EQ(errors, std::vector<std::string>{});

  // A value that cannot be read leaves the fault unset. The errors were checked to be empty just
  // before, so the one found next belongs to this text.
  EXPECT_EQ(ParseFaults("transfer_answer = nak\n", &errors).transfer_answer, std::nullopt);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("line 2: transfer_answer:", 0), 0u) << errors[0];
}

}  // namespace
}  // namespace vyn::test

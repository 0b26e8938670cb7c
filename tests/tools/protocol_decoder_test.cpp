// The protocol decoders for sigrok on traces of the simulated terminal, run
// by sigrok-cli as a person runs them: every exchange the port log records is
// found, named and checked as the tools name it, at the speed it was sent;
// what the scenario put on the line (barcodes, a spoilt checksum, a refused
// block, CTS withheld) is there; the RTS/CTS waits are the line's; and a
// capture at one speed without RTS, CTS and the simulator's copies of the
// lines decodes too, the bytes at the other speed marked as misframed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/vynhw/line_pieces.h"
#include "VynHw.h"
#include "firmware/download_test.h"
#include "serial/port_log.h"
#include "support/caller_read.h"
#include "support/sigrok.h"

namespace vyn::test {
namespace {

using Texts = std::vector<std::string>;

// One annotation of sigrok-cli's: "ss-es instance: text".
struct Annotation {
  uint64_t ss;
  std::string instance;
  std::string text;
};

// "host: NAME: HEX" pieces of the vynhw decoder, per side, as "NAME: HEX".
struct Pieces {
  Texts host;
  Texts engine;
};

constexpr char kHandshake[] = "vynhw_handshake:rts=rts:cts=cts";
const std::vector<std::string> kBothSpeeds = {
    "-P", "uart:rx=rxd_9600:tx=txd_9600:baudrate=9600,vynhw",
    "-P", "uart:rx=rxd_115200:tx=txd_115200:baudrate=115200,vynhw",
    "-P", kHandshake};

const std::regex kPiece("^(host|engine): (.+: [0-9A-F]{2}(?: [0-9A-F]{2})*)$");

// The texts matching `pattern`, its first group of each.
Texts Matching(const std::vector<Annotation>& annotations, const std::regex& pattern) {
  Texts found;
  for (const Annotation& a : annotations) {
    std::smatch match;
    if (std::regex_match(a.text, match, pattern)) found.push_back(match[1]);
  }
  return found;
}

class ProtocolDecoderTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
#ifndef VYNHW_DECODERS_DIR
    GTEST_SKIP() << "this build has no protocol decoders";
#endif
    VYNHW_FIND_SIGROK_OR_SKIP(sigrok_);
  }
  void TearDown() override {
    if (std::getenv("KEEP_TRACE") == nullptr) std::remove(trace_.c_str());
    DownloadTest::TearDown();
  }

  // Starts the engine of `scenario`, keeping every record of the line.
  void Start(engine::EngineScenario scenario) {
    scenario.record_limit = 0;
    StartEngine(scenario);
  }

  // Runs `action` with the port log in its file and the trace on.
  void Traced(const std::function<void()>& action) {
    ASSERT_EQ(LSCHwSetPortLog(kPortLogFile), LscResultSuccess);
    std::string error;
    trace_start_ns_ = terminal().now_ns();
    ASSERT_TRUE(terminal().StartTrace(trace_, &error)) << error;
    action();
    terminal().StopTrace();
  }

  // Every annotation of the decoders stacked as `stacks` say, in time order.
  std::vector<Annotation> Decode(const std::string& trace, std::vector<std::string> stacks) {
    const bool handshake = std::find(stacks.begin(), stacks.end(), kHandshake) != stacks.end();
    stacks.insert(stacks.end(), {"-A", handshake ? "vynhw,vynhw_handshake" : "vynhw",
                                 "--protocol-decoder-samplenum"});
    std::vector<Annotation> annotations;
    const std::regex line("^([0-9]+)-[0-9]+ ([a-z_]+-[0-9]+): (.*)$");
    for (const std::string& text : RunSigrok(sigrok_, trace, stacks)) {
      std::smatch match;
      if (std::regex_match(text, match, line)) {
        annotations.push_back({std::stoull(match[1]), match[2], match[3]});
      }
    }
    std::stable_sort(annotations.begin(), annotations.end(),
                     [](const Annotation& a, const Annotation& b) { return a.ss < b.ss; });
    return annotations;
  }

  // The port log's transfers, each split and named as the tools do it.
  Pieces Logged() {
    Pieces pieces;
    std::stringstream lines(terminal().files().Content(kPortLogFileName));
    for (std::string line; std::getline(lines, line);) {
      const bool sent = line.rfind("send:", 0) == 0;
      std::stringstream hex(line.substr(5));
      std::vector<uint8_t> bytes;
      unsigned value = 0;
      while (hex >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
      const LineSide side = sent ? LineSide::kHost : LineSide::kEngine;
      for (const cli::LinePiece& piece : cli::SplitLine(bytes.data(), bytes.size(), side)) {
        std::string text = piece.name + ":";
        char byte[4];
        for (size_t i = piece.at; i < piece.at + piece.size; ++i) {
          std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
          text += byte;
        }
        (sent ? pieces.host : pieces.engine).push_back(text);
      }
    }
    return pieces;
  }

  static Pieces Decoded(const std::vector<Annotation>& annotations) {
    Pieces pieces;
    for (const Annotation& a : annotations) {
      std::smatch match;
      if (a.instance.rfind("vynhw-", 0) != 0 || !std::regex_match(a.text, match, kPiece)) continue;
      (match[1] == "host" ? pieces.host : pieces.engine).push_back(match[2]);
    }
    return pieces;
  }

  static void ExpectPieces(const Pieces& decoded, const Pieces& logged) {
    EXPECT_EQ(decoded.host, logged.host);
    EXPECT_EQ(decoded.engine, logged.engine);
    EXPECT_GT(logged.host.size(), 0u);
  }

  // What the handshake decoder must say of each RTS period since the trace
  // began, from the line's own record. Changes at one moment leave only
  // their last level in the trace, as in a capture.
  Texts Waits() {
    std::vector<sim::LineChange> levels;  // the last change of a line at each moment
    for (const sim::LineChange& change : terminal().line().line_changes()) {
      if (!levels.empty() && levels.back().time_ns == change.time_ns &&
          levels.back().line == change.line) {
        levels.back() = change;
      } else {
        levels.push_back(change);
      }
    }
    Texts waits;
    bool rts = false;
    bool cts = false;
    bool awaited = false;  // RTS up since `raised_ns`, CTS not yet
    uint64_t raised_ns = 0;
    char text[80];
    for (const sim::LineChange& change : levels) {
      bool& level = change.line == sim::ModemLine::kRts ? rts : cts;
      const bool edge = level != change.on;
      level = change.on;
      if (!edge || change.time_ns < trace_start_ns_) continue;
      const double ms = static_cast<double>(change.time_ns - raised_ns) / 1e6;
      if (change.line == sim::ModemLine::kCts && cts && awaited) {
        std::snprintf(text, sizeof text, "CTS after %.3f ms", ms);
        waits.push_back(text);
        awaited = false;
      } else if (change.line == sim::ModemLine::kRts && rts) {
        if (cts) waits.push_back("CTS already up");
        awaited = !cts;
        raised_ns = change.time_ns;
      } else if (change.line == sim::ModemLine::kRts && awaited) {
        std::snprintf(text, sizeof text, "no CTS while RTS was up (%.3f ms)", ms);
        waits.push_back(text);
        awaited = false;
      }
    }
    return waits;
  }

  static Texts HandshakeWaits(const std::vector<Annotation>& annotations) {
    Texts waits;
    for (const Annotation& a : annotations) {
      if (a.instance.rfind("vynhw_handshake-", 0) == 0 && a.text.rfind("RTS up", 0) != 0) {
        waits.push_back(a.text);
      }
    }
    return waits;
  }

  // The instance that found the first piece beginning `text`.
  static std::string FoundBy(const std::vector<Annotation>& annotations, const std::string& text) {
    for (const Annotation& a : annotations) {
      if (a.text.rfind(text, 0) == 0) return a.instance;
    }
    return "";
  }

  std::string sigrok_;
  uint64_t trace_start_ns_ = 0;
  const std::string trace_ =
      ::testing::TempDir() + "protocol_decoder_" + std::to_string(::getpid()) + "_" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vcd";
};

TEST_F(ProtocolDecoderTest, ABringUpAnUploadAndReadsDecodeAsThePortLogAndTheScenarioHaveThem) {
  engine::EngineScenario scenario;
  scenario.cts_latency_ns = 1'500'000;
  scenario.barcodes = {
      {0x01, "VYN428", {}, {}}, {0x02, "a40156+b", {}, {}}, {0x08, "036000291452", {}, {}}};
  // Replies: the speed command's acknowledgement, the revision, then the
  // first special command's acknowledgement, which is sent again.
  scenario.faults.bad_reply_checksum = engine::Occurrence::Only(3);
  // The second read's acknowledgement goes out after a second without CTS.
  scenario.faults.host_ack_no_cts = engine::Occurrence::Only(2);
  Start(scenario);
  LscConfiguration configuration = DefaultSettings();
  Traced([&] {
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    ASSERT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
    for (int read = 0; read < 3; ++read) EXPECT_EQ(CallerRead(), LscResultSuccess) << read;
  });

  const std::vector<Annotation> annotations = Decode(trace_, kBothSpeeds);
  ExpectPieces(Decoded(annotations), Logged());
  EXPECT_EQ(FoundBy(annotations, "host: parameter send: 07 C6 04 00 FF 9C 11"), "vynhw-1");
  EXPECT_EQ(FoundBy(annotations, "engine: acknowledgement: 04 D0 00 00 FF 2C"), "vynhw-1");
  EXPECT_EQ(FoundBy(annotations, "host: revision request"), "vynhw-2");

  EXPECT_EQ(Matching(annotations, std::regex("^engine: (.*, bad checksum): .*$")),
            Texts{"acknowledgement, bad checksum"});
  EXPECT_EQ(Matching(annotations, std::regex("^checksum ([0-9A-F]{4} bad, expected FF2C)$")).size(),
            1u);
  EXPECT_EQ(Matching(annotations, std::regex("^revision (.*)$")), Texts{"\"Ver. TM06J03m\""});
  EXPECT_EQ(Matching(annotations, std::regex("^(code type .*)$")),
            (Texts{"code type 01, data \"VYN428\"", "code type 02, data \"a40156+b\"",
                   "code type 08, data \"036000291452\""}));
  EXPECT_EQ(Matching(annotations, std::regex("^(parameter 9C = 11): the engine moves.*$")),
            Texts{"parameter 9C = 11"});

  const Texts waits = HandshakeWaits(annotations);
  EXPECT_EQ(waits, Waits());
  EXPECT_EQ(std::count(waits.begin(), waits.end(), "CTS after 1.500 ms") + 1,
            static_cast<std::ptrdiff_t>(waits.size()))
      << "every wait but the withheld one is the engine's latency";
  EXPECT_EQ(Matching(annotations, std::regex("^(no CTS) while RTS was up .*$")), Texts{"no CTS"});
}

TEST_F(ProtocolDecoderTest, ADownloadsCommandsBlocksAndAnswersDecodeAsThePortLogHasThem) {
  engine::EngineScenario scenario;
  scenario.faults.nak_blocks = engine::Occurrence::Only(2);
  Start(scenario);
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  // The engine refuses the second block, and the two after it as it waits for
  // the second again: the download fails.
  Traced([] { EXPECT_EQ(Download(PatternImage(3 * kBlockData + 5)), LscResultNoServiceResult); });

  const std::vector<Annotation> annotations = Decode(trace_, kBothSpeeds);
  ExpectPieces(Decoded(annotations), Logged());
  EXPECT_EQ(Matching(annotations, std::regex("^host: ((.* command|block [0-9]+|EOT)): .*$")),
            (Texts{"first preparation command", "second preparation command", "transfer command",
                   "block 1", "block 2", "block 3", "block 4", "EOT", "s-mode command"}));
  EXPECT_EQ(Matching(annotations, std::regex("^engine: (ACK|NAK): .*$")),
            (Texts{"ACK", "ACK", "NAK", "ACK", "NAK", "NAK", "NAK", "ACK"}))
      << "the preparations, the transfer command, four blocks, EOT";
  EXPECT_EQ(Matching(annotations, std::regex("^(complement .*)$")).size(), 4u);
  EXPECT_EQ(FoundBy(annotations, "host: first preparation command"), "vynhw-1");
  EXPECT_EQ(FoundBy(annotations, "host: transfer command"), "vynhw-2");
  EXPECT_EQ(FoundBy(annotations, "host: s-mode command"), "vynhw-1");
  EXPECT_EQ(HandshakeWaits(annotations), Waits());
}

// A logic analyser on TXD and RXD only, its UART decoder at 115200 bit/s,
// and an engine already at that speed: the speed command, sent at 9600 in
// vain, is marked, and every other exchange decodes.
TEST_F(ProtocolDecoderTest, ACaptureAtOneSpeedWithoutTheHandshakeDecodesAndMarksTheOtherSpeed) {
  engine::EngineScenario scenario;
  scenario.starts_at_115200 = true;
  Start(scenario);
  Traced([] { EXPECT_EQ(LSCHwInit(), LscResultSuccess); });

  // The capture: the trace without RTS, CTS and the copies of TXD and RXD.
  const std::string capture = trace_ + ".capture.vcd";
  {
    const std::set<std::string> dropped = {"rts",      "cts",        "txd_9600",
                                           "rxd_9600", "txd_115200", "rxd_115200"};
    std::set<std::string> ids;
    std::ifstream in(trace_);
    std::ofstream out(capture);
    for (std::string line; std::getline(in, line);) {
      std::stringstream words(line);
      std::string keyword, type, width, id, name;
      words >> keyword >> type >> width >> id >> name;
      if (keyword == "$var" && dropped.count(name) != 0) {
        ids.insert(id);
        continue;
      }
      if ((line[0] == '0' || line[0] == '1') && ids.count(line.substr(1)) != 0) continue;
      out << line << '\n';
    }
  }
  const std::vector<Annotation> annotations =
      Decode(capture, {"-P", "uart:rx=rxd:tx=txd:baudrate=115200,vynhw"});
  std::remove(capture.c_str());

  Pieces logged = Logged();
  ASSERT_FALSE(logged.host.empty());
  EXPECT_EQ(logged.host.front(), "parameter send: 07 C6 04 00 FF 9C 11 FD 83");
  logged.host.erase(logged.host.begin());
  Pieces decoded = Decoded(annotations);
  const auto misframed = [](const std::string& piece) {
    return piece.rfind("misframed bytes: ", 0) == 0;
  };
  const auto first_framed = std::find_if_not(decoded.host.begin(), decoded.host.end(), misframed);
  EXPECT_NE(first_framed, decoded.host.begin()) << "the speed command is marked";
  EXPECT_EQ(std::count_if(first_framed, decoded.host.end(), misframed), 0);
  decoded.host.erase(decoded.host.begin(), first_framed);
  ExpectPieces(decoded, logged);
  EXPECT_TRUE(HandshakeWaits(annotations).empty());
}

}  // namespace
}  // namespace vyn::test

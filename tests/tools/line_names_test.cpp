// How the tools split and name the bytes one side of the engine's line sent
// without a pause, and that the protocol decoder for sigrok, a second
// implementation in Python over the same name table, splits and names them
// alike: the cases are written to one trace and decoded in one run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../tools/vynhw/line_pieces.h"
#include "sim/serial_line.h"
#include "sim/vcd_trace.h"
#include "support/bytes.h"
#include "support/sigrok.h"

namespace vyn::test {
namespace {

struct NamingCase {
  LineSide side;
  Bytes bytes;
  const char* names;  // NameLine's
};

Bytes Block(uint8_t number, uint8_t complement, bool right_sum) {
  Bytes block = {0x01, number, complement, 0x41, 0x42, 0x43};
  block.resize(3 + 128, 0x1A);
  block.push_back(right_sum ? 0x78 : 0x79);
  return block;
}

Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kMdlAck = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};
const Bytes kSpeedCommand = {0x07, 0xC6, 0x04, 0x00, 0xFF, 0x9C, 0x11, 0xFD, 0x83};

std::vector<NamingCase> Cases() {
  const LineSide host = LineSide::kHost;
  const LineSide engine = LineSide::kEngine;
  return {
      {engine, kMdlAck, "acknowledgement"},
      {engine, {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2D}, "acknowledgement, bad checksum"},
      {engine, {0x04, 0xD0, 0x00}, "acknowledgement, cut short"},
      {host, kSpeedCommand, "parameter send"},
      {host, Joined({kSpeedCommand, kSpeedCommand}), "parameter send + parameter send"},
      {host,
       {0x09, 0xC6, 0x00, 0x00, 0x00, 0x4F, 0x09, 0x38, 0x01, 0xFE, 0xA0},
       "special command 09"},
      {host,
       {0x0F, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0xE9},
       "special command F4 (focus position)"},
      {host, {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55}, "revision request"},
      {engine, {0x05, 0xF3, 0x00, 0x00, 0xE1, 0xFE, 0x27}, "decode data"},
      // The host sends no decode data: none of its bytes begins a piece.
      {host, {0x05, 0xF3, 0x00, 0x00, 0xE1, 0xFE, 0x27}, "unknown bytes"},
      {engine, Joined({{0x00, 0x12}, kMdlAck}), "unknown bytes + acknowledgement"},
      {host, {0x04}, "EOT"},
      {engine, {0x15}, "NAK"},
      {engine, {0x06}, "ACK"},
      {host, {0x1B, 0x58, 0x4F, 0x0D}, "transfer command"},
      {host, {0x1B, 0x58, 0x4C, 0x54, 0x21, 0x0D}, "first preparation command"},
      {host, {0x1B, 0x58}, "unknown bytes"},
      {host, Block(1, 0xFE, true), "block 1"},
      {host, Block(1, 0xFD, true), "block 1, bad complement"},
      {host, Block(2, 0xFD, false), "block 2, bad checksum"},
      {host, {0x01, 0x01, 0xFE}, "block, cut short"},
  };
}

TEST(LineNamesTest, TheToolsNameWhatEachSideSent) {
  for (const NamingCase& c : Cases()) {
    EXPECT_EQ(cli::NameLine(c.bytes.data(), c.bytes.size(), c.side), c.names)
        << (c.side == LineSide::kHost ? "host " : "engine ") << c.names;
  }
}

TEST(LineNamesTest, TheProtocolDecoderNamesThemAsTheToolsDo) {
#ifndef VYNHW_DECODERS_DIR
  GTEST_SKIP() << "this build has no protocol decoders";
#endif
  std::string sigrok;
  VYNHW_FIND_SIGROK_OR_SKIP(sigrok);
  const std::string path =
      ::testing::TempDir() + "line_names_" + std::to_string(::getpid()) + ".vcd";
  // Each case alone on the line at 115200 bit/s, 20 ms apart: a block takes 11.5 ms.
  constexpr uint64_t kCaseNs = 20'000'000;
  const std::vector<NamingCase> cases = Cases();
  {
    std::string error;
    const auto trace = sim::VcdTrace::Create(path, &error);
    ASSERT_NE(trace, nullptr) << error;
    trace->SetLevel(sim::TraceSignal::kTxd, true, 0);
    trace->SetLevel(sim::TraceSignal::kRxd, true, 0);
    trace->SetLevel(sim::TraceSignal::kEnginePower, false, 0);
    const uint64_t byte_ns = sim::SerialLine::ByteTimeNs(sim::kFastBaud);
    for (size_t i = 0; i < cases.size(); ++i) {
      const auto direction = cases[i].side == LineSide::kHost ? sim::Direction::kHostToPeer
                                                              : sim::Direction::kPeerToHost;
      for (size_t k = 0; k < cases[i].bytes.size(); ++k) {
        trace->OnWireByte(direction, cases[i].bytes[k], sim::kFastBaud,
                          (i + 1) * kCaseNs + k * byte_ns);
      }
    }
    // A change at the end, so that the trace lasts until the last case's
    // line has gone idle.
    trace->SetLevel(sim::TraceSignal::kEnginePower, true, (cases.size() + 1) * kCaseNs);
  }
  // "ss-es vynhw-1: host: NAME: HEX"
  const std::regex piece("^([0-9]+)-[0-9]+ vynhw-1: (host|engine): (.+): [0-9A-F ]+$");
  std::map<size_t, std::string> names;  // case -> its pieces' names
  for (const std::string& line :
       RunSigrok(sigrok, path,
                 {"-P", "uart:rx=rxd:tx=txd:baudrate=115200,vynhw", "-A",
                  "vynhw=host:engine:warnings", "--protocol-decoder-samplenum"})) {
    std::smatch match;
    if (!std::regex_match(line, match, piece)) continue;
    const auto at = static_cast<size_t>(std::stoull(match[1]) * sim::kTraceUnitNs / kCaseNs - 1);
    names[at] += (names[at].empty() ? "" : " + ") + match[3].str();
  }
  std::remove(path.c_str());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names[i], cases[i].names) << i;
}

}  // namespace
}  // namespace vyn::test

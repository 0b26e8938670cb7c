/*
 * Turns a recorded session into scenario text for the simulated engine, with its revision,
 * timings, faults and barcodes. Reader goes through the recorded events once, in order: writes
 * queue the driver's packets, reads are put together into engine packets, and each reply is
 * matched to the oldest packet waiting. The current call and the trigger state decide whether a
 * decode packet counts as a barcode. Scenario() then prints what was gathered and changes nothing.
 * The matching relies on the events being in the order in which they happened.
 */
#include "session_scenario.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <vector>

#include "line_pieces.h"
#include "protocol/packet.h"
#include "sim/serial_line.h"

namespace vyn::cli {

namespace {

using platform::RecordedEvent;
using platform::RecordedSession;
using Kind = platform::SessionEventKind;

// Opcode of a packet by which the engine refuses what the driver sent.
constexpr uint8_t kRefusalOpcode = 0xD1;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kRevisionOpcode = 0xA3;
constexpr size_t kDecodeHeader = 5;  // length, opcode, source, status, code type
// These bytes follow the barcode data and are included in the packet's length byte.
constexpr size_t kTailBytes = 8;
constexpr size_t kFrameExtra = 2;  // the checksum after the length byte's count
constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kNsPerMs = 1000 * kNsPerUs;
// Compared as a whole with the recorded register text, so it must match the recording's spelling
// exactly.
constexpr const char* kTriggerPull = "gpio_control.CLEARDATAOUT=0x00080000";

// The checksum is the two's complement of the sum of all bytes before it, high byte first. For 05
// D1 00 00 02 the sum is 0xD8, so the packet must end in FF 28.
bool ChecksumGood(const std::vector<uint8_t>& packet) {
  if (packet.size() < kFrameExtra + 1) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i + kFrameExtra < packet.size(); ++i) sum += packet[i];
  // A sum of 0 gives 0x10000, which the cast turns into 0.
  const auto checksum = static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
  return packet[packet.size() - 2] == static_cast<uint8_t>(checksum >> 8) &&
         packet[packet.size() - 1] == static_cast<uint8_t>(checksum);
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  std::string text;
  char pair[4];
  // The range is half open and is clipped to the bytes there are, so a truncated packet can be
  // printed with its announced length.
  for (size_t i = from; i < to && i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, i == from ? "%02X" : " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

// Text in a scenario's quotes: \\, \" and \xHH for what is not printable.
std::string Quoted(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  std::string text = "\"";
  for (size_t i = from; i < to && i < bytes.size(); ++i) {
    const uint8_t c = bytes[i];
    if (c == '"' || c == '\\') {
      text += '\\';
      // The # and ; are escaped as \x23 and \x3B although printable; # begins a comment in the
      // scenarios written here.
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '#' && c != ';') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text + "\"";
}

uint64_t WireNs(size_t bytes, uint32_t baud) { return bytes * sim::SerialLine::ByteTimeNs(baud); }

// Takes a copy because it sorts, and needs at least one value, which the callers check. With an
// even count it returns the upper middle one: {3, 9} gives 9.
uint64_t Median(std::vector<uint64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Barcode {
  int line;
  std::optional<std::vector<uint8_t>> packet;  // none: the read got nothing
  // Set when the packet holds only the bytes that came before the call ended.
  bool truncated = false;
  // Set when the host acknowledged this barcode without having seen CTS.
  bool no_ack_cts = false;
};

// A packet of the driver's that waits for its reply; the engine answers in
// the order of the packets.
struct Outstanding {
  int number;          // among the driver's packets, from 1
  int parameter_send;  // among its parameter sends, from 1; 0: another packet
  std::string name;
  int line;
  uint64_t end_ns;  // when its last byte left
};

// Holds a reference to the session and pointers to its events, so the session must stay alive and
// unchanged while the Reader is in use.
class Reader {
 public:
  explicit Reader(const RecordedSession& session) : session_(session) { Read(); }

  std::string Scenario() const;

 private:
  void Read();
  void OnWrite(const RecordedEvent& event);
  void OnRead(const RecordedEvent& event);
  void OnEnginePacket(const std::vector<uint8_t>& packet, const RecordedEvent& first_read);
  void GiveUpWaiting();
  void Fault(int line, std::string text) { faults_.push_back({line, std::move(text)}); }

  const RecordedSession& session_;
  // What is gathered.
  std::optional<std::string> revision_;
  // Distinct speeds in the order they were first set; they end up only in a comment.
  std::vector<uint32_t> speeds_;
  std::optional<uint32_t> first_speed_;
  std::vector<uint64_t> cts_latencies_ns_;
  std::vector<uint64_t> reply_latencies_ns_;
  std::vector<uint64_t> scan_times_ns_;
  std::vector<Barcode> barcodes_;
  std::vector<std::pair<int, std::string>> faults_;
  // Numbers counted from 1 of the first reply, parameter send and block that went wrong, as the
  // "only N" fault lines take them.
  std::optional<int> first_bad_reply_, first_refused_, first_nak_block_;
  std::vector<uint8_t> refusal_;
  int replies_ = 0, parameter_sends_ = 0, blocks_ = 0, packets_ = 0, unanswered_ = 0;
  // While reading.
  std::deque<Outstanding> outstanding_;
  std::vector<uint8_t> engine_bytes_;  // of a packet still coming
  // The read that brought the first byte of engine_bytes_. It gives the packet its line and time
  // even when later reads complete it.
  const RecordedEvent* engine_first_read_ = nullptr;
  bool raw_ = false;  // after the download's commands and blocks: single bytes
  std::string call_;
  bool reading_ = false;  // between a trigger pull and its release
  std::optional<uint64_t> trigger_ns_;
  bool read_answered_ = false;
  int read_line_ = 0;
  std::optional<uint64_t> rts_on_ns_;
  // Starts over with each RTS on, so only the first CTS after it is timed.
  bool cts_seen_on_ = false;
};

void Reader::Read() {
  for (const RecordedEvent& event : session_.events) {
    switch (event.kind) {
      case Kind::kCall:
        // Must run before call_ changes, because it uses the name of the call that just ended to
        // tell a cut-short barcode from another packet.
        GiveUpWaiting();
        call_ = event.name;
        break;
      case Kind::kReturn:
        if (event.name == "LSCHwFWGetFirmwareVersion" || event.name == "LSCHwGetModuleInfo") {
          for (const auto& value : event.values) {
            // A later non-empty revision replaces an earlier one, including one taken from a
            // packet.
            if (value.name == "revision" && !value.bytes.empty()) revision_ = value.bytes;
          }
        }
        break;
      case Kind::kTx:
        OnWrite(event);
        break;
      case Kind::kRx:
        OnRead(event);
        break;
      case Kind::kSpeed:
        if (std::find(speeds_.begin(), speeds_.end(), event.baud) == speeds_.end()) {
          speeds_.push_back(event.baud);
        }
        break;
      case Kind::kRegister:
        if (event.text == kTriggerPull && call_ == "LSCHwStartScan") {
          reading_ = true;
          read_answered_ = false;
          read_line_ = event.line;
          trigger_ns_ = event.time_ns;
        } else if (event.lines == "trigger" && call_ == "LSCHwStopScan") {  // released
          if (reading_ && !read_answered_) {
            // A barcode without a packet keeps its place in the sequence and is printed as "fault
            // = silent".
            barcodes_.push_back({read_line_, std::nullopt});
            Fault(read_line_, "a read the engine did not answer");
          }
          reading_ = false;
        }
        break;
      case Kind::kRts:
        if (event.on) {
          rts_on_ns_ = event.time_ns;
          cts_seen_on_ = false;
        }
        break;
      case Kind::kCts:
        // The CTS is ignored when no RTS was seen before it, since there is nothing to measure
        // from.
        if (event.on && !cts_seen_on_ && rts_on_ns_) {
          cts_latencies_ns_.push_back(event.time_ns - *rts_on_ns_);
          cts_seen_on_ = true;
        }
        break;
      default:
        break;
    }
  }
  // The end of the recording ends the last call too, so packets still waiting are reported.
  GiveUpWaiting();
}

void Reader::OnWrite(const RecordedEvent& event) {
  if (!first_speed_) first_speed_ = event.baud;
  const std::vector<LinePiece> pieces =
      SplitLine(event.bytes.data(), event.bytes.size(), LineSide::kHost);
  const std::string name = pieces.empty() ? "" : pieces.front().name;
  // A framed packet's first byte counts all but the two checksum bytes, so a 7-byte packet starts
  // with 05.
  const bool framed = event.bytes.size() >= 4 && event.bytes[0] + kFrameExtra == event.bytes.size();
  // Set on every write, so the next framed packet switches the reading of replies back from single
  // bytes to packets.
  raw_ = !framed;
  // Counted before the return below, because blocks are told by their piece name whether or not
  // the write looks framed.
  if (name.rfind("block ", 0) == 0) ++blocks_;
  if (!framed) return;
  ++packets_;
  // The host's acknowledgement of a barcode, sent when CTS never came.
  if (event.bytes == std::vector<uint8_t>(std::begin(HostAck), std::end(HostAck))) {
    // The acknowledgement follows the read it confirms, so it belongs to the last barcode. It is
    // not queued in outstanding_, where it would take the next packet's reply.
    if (!cts_seen_on_ && !barcodes_.empty()) barcodes_.back().no_ack_cts = true;
    return;
  }
  const bool parameter_send = event.bytes[1] == kOpcodeParameterSend;
  if (parameter_send) ++parameter_sends_;
  outstanding_.push_back({packets_, parameter_send ? parameter_sends_ : 0, name, event.line,
                          event.time_ns + WireNs(event.bytes.size(), event.baud)});
}

void Reader::OnRead(const RecordedEvent& event) {
  if (event.bytes.empty()) return;  // a read that waited for nothing
  if (!first_speed_) first_speed_ = event.baud;
  if (raw_) {
    // Only the first byte of the read is looked at, and it is charged to the latest block sent.
    if (!event.bytes.empty() && event.bytes[0] == kNak && blocks_ > 0) {
      if (!first_nak_block_) first_nak_block_ = blocks_;
      Fault(event.line, "block " + std::to_string(blocks_) + " answered NAK");
    }
    return;
  }
  for (const uint8_t byte : event.bytes) {
    // A read may end in the middle of a packet or hold several, so bytes are collected one at a
    // time and a packet is handed on as soon as it is complete.
    if (engine_bytes_.empty()) engine_first_read_ = &event;
    engine_bytes_.push_back(byte);
    if (engine_bytes_.size() == engine_bytes_[0] + kFrameExtra) {
      OnEnginePacket(engine_bytes_, *engine_first_read_);
      engine_bytes_.clear();
    }
  }
}

void Reader::OnEnginePacket(const std::vector<uint8_t>& packet, const RecordedEvent& first_read) {
  const uint8_t opcode = packet.size() >= 2 ? packet[1] : 0;
  const bool whole = packet.size() >= kDecodeHeader;
  if (opcode == kOpcodeDecodeData && call_ == "LSCHwGetDecodeResult") {
    if (reading_ && trigger_ns_) {
      // A read is stamped when its bytes have arrived, so their time on the line is taken off. A
      // pull at 10 ms and a read at 95 ms with 5 ms of bytes give 80 ms.
      scan_times_ns_.push_back(first_read.time_ns - *trigger_ns_ -
                               WireNs(first_read.bytes.size(), first_read.baud));
    }
    // The barcode is kept even with a bad checksum, or when no trigger pull was seen; the latter
    // only means there is no scan time.
    barcodes_.push_back({first_read.line, packet});
    read_answered_ = true;
    if (!ChecksumGood(packet)) Fault(first_read.line, "a decode packet with a bad checksum");
    return;
  }
  // These packets must not take an entry from the queue, or every later reply would be matched to
  // the wrong packet.
  if (opcode == kOpcodeDecodeData || outstanding_.empty()) return;  // the engine's own reports
  // Copied, because a reference to the front would be invalid after pop_front.
  const Outstanding answered = outstanding_.front();
  outstanding_.pop_front();
  ++replies_;
  const uint64_t reply_start =
      first_read.time_ns - WireNs(first_read.bytes.size(), first_read.baud);
  // Only a reply that leaves the queue empty is timed, as otherwise the wait for other packets may
  // be part of it. The comparison also keeps the unsigned difference from wrapping.
  if (outstanding_.empty() && reply_start > answered.end_ns) {
    reply_latencies_ns_.push_back(reply_start - answered.end_ns);
  }
  if (!ChecksumGood(packet)) {
    if (!first_bad_reply_) first_bad_reply_ = replies_;
    Fault(first_read.line, "reply " + std::to_string(replies_) + " (to packet " +
                               std::to_string(answered.number) + ", " + answered.name +
                               ") with a bad checksum");
  }
  if (opcode == kRefusalOpcode && whole) {
    // Only refused parameter sends set the number for refuse_parameters. A refusal of another
    // packet is still listed among the faults.
    if (!first_refused_ && answered.parameter_send > 0) first_refused_ = answered.parameter_send;
    if (refusal_.empty()) refusal_.assign(packet.begin(), packet.end() - kFrameExtra);
    Fault(first_read.line,
          "packet " + std::to_string(answered.number) + " (" + answered.name + ") refused");
  }
  if (opcode == kRevisionOpcode && whole && !revision_) {
    revision_ = std::string(packet.begin() + 4, packet.end() - kFrameExtra);
  }
}

// A call that ends with packets still waiting: they were not answered; a
// packet begun and not finished was cut short.
void Reader::GiveUpWaiting() {
  for (const Outstanding& packet : outstanding_) {
    ++unanswered_;
    Fault(packet.line, "packet " + std::to_string(packet.number) + " from the driver (" +
                           packet.name + ") not answered");
  }
  outstanding_.clear();
  if (!engine_bytes_.empty() && engine_first_read_ != nullptr) {
    if (engine_bytes_.size() >= 2 && engine_bytes_[1] == kOpcodeDecodeData &&
        call_ == "LSCHwGetDecodeResult") {
      barcodes_.push_back({engine_first_read_->line, engine_bytes_, true});
      // Keeps the trigger release from adding a second, silent barcode for the same read.
      read_answered_ = true;
    }
    Fault(engine_first_read_->line, "a packet from the engine cut short");
  }
  engine_bytes_.clear();
}

std::string Reader::Scenario() const {
  std::string out = "# The engine of the session " + session_.origin + " (backend " +
                    session_.Fact("backend") + ", port " + session_.Fact("port") +
                    "), as 'vynhw replay --scenario-out' saw it.\n# The format is described in "
                    "docs/scenario.md.\n";
  if (!faults_.empty()) {
    out += "#\n# Seen in the session, in order:\n";
    for (const auto& [line, text] : faults_) {
      out += "#   line " + std::to_string(line) + ": " + text + "\n";
    }
  }
  out += "\n[engine]\n";
  if (revision_) {
    const std::vector<uint8_t> text(revision_->begin(), revision_->end());
    out += "revision = " + Quoted(text, 0, text.size()) + "\n";
  }
  std::string speeds;
  for (const uint32_t speed : speeds_)
    speeds += (speeds.empty() ? "" : ", ") + std::to_string(speed);
  if (!speeds.empty()) out += "# speeds seen: " + speeds + " bit/s\n";
  // Taken from the first bytes seen in either direction, not from speed changes. Without any
  // traffic the answer is "no".
  out += std::string("starts_at_115200 = ") +
         (first_speed_ && *first_speed_ == 115200 ? "yes" : "no") + "\n";
  if (!cts_latencies_ns_.empty()) {
    // The division drops the remainder: 1250900 ns is written as 1250.
    out += "cts_latency_us = " + std::to_string(Median(cts_latencies_ns_) / kNsPerUs) +
           "  # as the driver saw CTS: within its 1 ms polls\n";
  }
  if (!reply_latencies_ns_.empty()) {
    out += "reply_latency_us = " + std::to_string(Median(reply_latencies_ns_) / kNsPerUs) + "\n";
  }
  if (!scan_times_ns_.empty()) {
    out += "scan_time_ms = " + std::to_string(Median(scan_times_ns_) / kNsPerMs) + "\n";
  }

  std::string faults;
  // Written only when no packet at all was answered; a single reply makes the engine not silent.
  if (packets_ > 0 && unanswered_ == packets_) faults += "silent = yes\n";
  if (first_bad_reply_)
    faults += "bad_reply_checksum = only " + std::to_string(*first_bad_reply_) + "\n";
  if (first_refused_) {
    faults += "refuse_parameters = only " + std::to_string(*first_refused_) + "\n";
    faults += "refusal_reply = " + Hex(refusal_, 0, refusal_.size()) + "\n";
  }
  if (first_nak_block_) faults += "nak_blocks = only " + std::to_string(*first_nak_block_) + "\n";
  if (!faults.empty()) {
    out += "\n# Each fault as first seen (a scenario shows one occurrence of each kind).\n";
    out += "[engine.faults]\n" + faults;
  }

  for (const Barcode& barcode : barcodes_) {
    out += "\n# line " + std::to_string(barcode.line) + "\n[barcode]\n";
    if (!barcode.packet) {
      out += "fault = silent\n";
      continue;
    }
    const std::vector<uint8_t>& p = *barcode.packet;
    // Nothing follows the header here. Passing this test also guarantees that the code type in
    // p[4] exists.
    if (p.size() <= kDecodeHeader) {
      out += "fault = invalid_interrupt\n";
      continue;
    }
    // The length byte counts header, data and tail but not the checksum: 26 means 26 - 5 - 8 = 13
    // data bytes in a packet of 28. Below 13 the subtraction would wrap, so the length is 0 and
    // the packet counts as invalid.
    const size_t length =
        p[0] >= kDecodeHeader + kTailBytes ? p[0] - kDecodeHeader - kTailBytes : 0;
    const bool invalid = p[0] < kDecodeHeader + kTailBytes;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", p[4]);
    if (invalid) {
      out += "fault = invalid_interrupt\n";
      continue;
    }
    out += std::string("code_type = ") + code + "\n";
    // For a truncated packet the announced length may reach past the bytes received; Quoted stops
    // at the last one.
    out += "data = " + Quoted(p, kDecodeHeader, kDecodeHeader + length) + "\n";
    if (!barcode.truncated) {
      out += "tail = " + Hex(p, kDecodeHeader + length, kDecodeHeader + length + kTailBytes) + "\n";
    }
    // Each barcode gets one fault at most. Truncation is tested first, because a cut-short packet
    // has no checksum worth checking.
    if (barcode.truncated) {
      out += "fault = truncated\n";
    } else if (!ChecksumGood(p)) {
      out += "fault = bad_checksum\n";
    } else if (barcode.no_ack_cts) {
      out += "fault = no_ack_cts\n";
    }
  }
  return out;
}

}  // namespace

std::string SessionScenario(const RecordedSession& session) { return Reader(session).Scenario(); }

bool WriteSessionScenario(const RecordedSession& session, const std::string& path,
                          std::string* error) {
  std::ofstream out(path, std::ios::binary);
  out << SessionScenario(session);
  // A file that could not be opened leaves the stream in a failed state, so this one test covers
  // opening, writing and flushing.
  if (out.flush()) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace vyn::cli

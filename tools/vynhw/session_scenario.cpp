#include "session_scenario.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "packet_names.h"
#include "protocol/packet.h"
#include "sim/serial_line.h"

namespace vyn::cli {

namespace {

using platform::RecordedEvent;
using platform::RecordedSession;
using Kind = platform::SessionEventKind;

constexpr uint8_t kRefusalOpcode = 0xD1;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kRevisionOpcode = 0xA3;
constexpr size_t kDecodeHeader = 5;  // length, opcode, source, status, code type
constexpr size_t kTailBytes = 8;
constexpr size_t kFrameExtra = 2;  // the checksum after the length byte's count
constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kNsPerMs = 1000 * kNsPerUs;
constexpr const char* kTriggerPull = "gpio_control.CLEARDATAOUT=0x00080000";

bool ChecksumGood(const std::vector<uint8_t>& packet) {
  if (packet.size() < kFrameExtra + 1) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i + kFrameExtra < packet.size(); ++i) sum += packet[i];
  const auto checksum = static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
  return packet[packet.size() - 2] == static_cast<uint8_t>(checksum >> 8) &&
         packet[packet.size() - 1] == static_cast<uint8_t>(checksum);
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  std::string text;
  char pair[4];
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

uint64_t Median(std::vector<uint64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What the engine sent after one act of the driver, until the next.
struct Answer {
  const RecordedEvent* after = nullptr;  // the tx or the call it answers; nullptr: none
  std::vector<uint8_t> bytes;
  std::vector<const RecordedEvent*> reads;
  bool short_read = false;
};

struct Barcode {
  int line;
  std::optional<std::vector<uint8_t>> packet;  // nullptr: the read got nothing
  bool truncated = false;
  bool no_ack_cts = false;
};

class Reader {
 public:
  explicit Reader(const RecordedSession& session) : session_(session) { Read(); }

  std::string Scenario() const;

 private:
  void Read();
  void CloseAnswer();
  void TakePackets(const Answer& answer);
  void Fault(int line, std::string text) { faults_.push_back({line, std::move(text)}); }

  const RecordedSession& session_;
  // What is gathered.
  std::optional<std::string> revision_;
  std::vector<uint32_t> speeds_;
  std::optional<uint32_t> first_speed_;
  std::vector<uint64_t> cts_latencies_ns_;
  std::vector<uint64_t> reply_latencies_ns_;
  std::vector<uint64_t> scan_times_ns_;
  std::vector<Barcode> barcodes_;
  std::vector<std::pair<int, std::string>> faults_;
  std::optional<int> first_bad_reply_, first_refused_, first_nak_block_;
  std::vector<uint8_t> refusal_;
  int replies_ = 0, parameter_sends_ = 0, blocks_ = 0, packets_ = 0, unanswered_ = 0;
  // While reading.
  Answer answer_;
  std::string call_;
  bool reading_ = false;  // between a trigger pull and the end of the read
  std::optional<uint64_t> trigger_ns_;
  bool read_answered_ = false;
  int read_line_ = 0;
  std::optional<uint64_t> rts_on_ns_;
  bool cts_seen_on_ = false;
};

void Reader::Read() {
  for (const RecordedEvent& event : session_.events) {
    switch (event.kind) {
      case Kind::kCall:
        CloseAnswer();
        call_ = event.name;
        answer_ = {&event, {}, {}, false};
        break;
      case Kind::kReturn:
        if (event.name == "LSCHwFWGetFirmwareVersion" || event.name == "LSCHwGetModuleInfo") {
          for (const auto& value : event.values) {
            if (value.name == "revision" && !value.bytes.empty()) revision_ = value.bytes;
          }
        }
        break;
      case Kind::kTx:
        // The host's acknowledgement of a barcode, sent when CTS never came.
        if (event.bytes == std::vector<uint8_t>(std::begin(HostAck), std::end(HostAck)) &&
            !cts_seen_on_ && !barcodes_.empty()) {
          barcodes_.back().no_ack_cts = true;
        }
        CloseAnswer();
        answer_ = {&event, {}, {}, false};
        if (!first_speed_) first_speed_ = event.baud;
        break;
      case Kind::kRx:
        if (!first_speed_) first_speed_ = event.baud;
        answer_.bytes.insert(answer_.bytes.end(), event.bytes.begin(), event.bytes.end());
        answer_.reads.push_back(&event);
        answer_.short_read = answer_.short_read || event.asked > event.bytes.size();
        break;
      case Kind::kSpeed:
        if (std::find(speeds_.begin(), speeds_.end(), event.baud) == speeds_.end()) {
          speeds_.push_back(event.baud);
        }
        break;
      case Kind::kRegister:
        if (event.text == kTriggerPull && call_ == "LSCHwStartScan") {
          CloseAnswer();
          if (reading_ && !read_answered_) barcodes_.push_back({read_line_, std::nullopt});
          reading_ = true;
          read_answered_ = false;
          read_line_ = event.line;
          trigger_ns_ = event.time_ns;
        } else if (event.lines == "trigger" && call_ == "LSCHwStopScan") {  // released
          CloseAnswer();
          if (reading_ && !read_answered_) {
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
        if (event.on && !cts_seen_on_ && rts_on_ns_) {
          cts_latencies_ns_.push_back(event.time_ns - *rts_on_ns_);
          cts_seen_on_ = true;
        }
        break;
      default:
        break;
    }
  }
  CloseAnswer();
}

// An answer ends with the driver's next act; the bytes it held are packets
// after a packet or a read, single bytes after the download's commands.
void Reader::CloseAnswer() {
  Answer answer = std::move(answer_);
  answer_ = {};
  if (answer.after == nullptr) return;
  const RecordedEvent& after = *answer.after;
  const bool after_write = after.kind == Kind::kTx;
  const std::string name = after_write ? NamePacket(after.bytes, 0, true).first : "";
  const bool packet_written =
      after_write && after.bytes.size() >= 4 && after.bytes[0] + kFrameExtra == after.bytes.size();
  const bool host_ack = after_write && name == "acknowledgement";
  if (after_write) ++packets_;
  if (after_write && after.bytes.size() >= 2 && after.bytes[1] == kOpcodeParameterSend) {
    ++parameter_sends_;
  }
  if (after_write && name.rfind("block ", 0) == 0) {
    ++blocks_;
    if (!answer.bytes.empty() && answer.bytes[0] == kNak) {
      if (!first_nak_block_) first_nak_block_ = blocks_;
      Fault(answer.reads[0]->line, "block " + std::to_string(blocks_) + " answered NAK");
    }
    return;
  }
  if (after_write && !packet_written) return;  // the download's commands and bytes
  if (answer.bytes.empty()) {
    if (packet_written && !host_ack) {
      ++unanswered_;
      Fault(after.line,
            "packet " + std::to_string(packets_) + " from the driver (" + name + ") not answered");
    }
    return;
  }
  if (after_write && !answer.reads.empty()) {
    const RecordedEvent& first = *answer.reads[0];
    const uint64_t sent_end = after.time_ns + WireNs(after.bytes.size(), after.baud);
    const uint64_t reply_start = first.time_ns - WireNs(first.bytes.size(), first.baud);
    if (reply_start > sent_end) reply_latencies_ns_.push_back(reply_start - sent_end);
  }
  TakePackets(answer);
}

void Reader::TakePackets(const Answer& answer) {
  size_t at = 0;
  while (at < answer.bytes.size()) {
    const size_t whole = answer.bytes[at] + kFrameExtra;
    const size_t end = std::min(answer.bytes.size(), at + whole);
    const std::vector<uint8_t> packet(answer.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      answer.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
    const int line = answer.reads.empty() ? 0 : answer.reads[0]->line;
    const bool whole_packet = packet.size() == whole && packet.size() >= kDecodeHeader;
    const uint8_t opcode = packet.size() >= 2 ? packet[1] : 0;
    if (opcode == kOpcodeDecodeData && call_ == "LSCHwGetDecodeResult") {
      if (reading_ && trigger_ns_) {
        scan_times_ns_.push_back(answer.reads[0]->time_ns - *trigger_ns_ -
                                 WireNs(answer.reads[0]->bytes.size(), answer.reads[0]->baud));
      }
      barcodes_.push_back({line, packet, !whole_packet});
      read_answered_ = true;
      if (!whole_packet)
        Fault(line, "a decode packet cut short");
      else if (!ChecksumGood(packet))
        Fault(line, "a decode packet with a bad checksum");
      continue;
    }
    ++replies_;
    if (!ChecksumGood(packet)) {
      if (!first_bad_reply_) first_bad_reply_ = replies_;
      Fault(line, "reply " + std::to_string(replies_) + " with a bad checksum");
    }
    if (opcode == kRefusalOpcode) {
      if (!first_refused_) first_refused_ = parameter_sends_;
      if (refusal_.empty()) refusal_.assign(packet.begin(), packet.end() - kFrameExtra);
      Fault(line, "parameter send " + std::to_string(parameter_sends_) + " refused");
    }
    if (opcode == kRevisionOpcode && whole_packet && !revision_) {
      revision_ = std::string(packet.begin() + 4, packet.end() - kFrameExtra);
    }
  }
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
  out += std::string("starts_at_115200 = ") +
         (first_speed_ && *first_speed_ == 115200 ? "yes" : "no") + "\n";
  if (!cts_latencies_ns_.empty()) {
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
    if (p.size() <= kDecodeHeader) {
      out += "fault = invalid_interrupt\n";
      continue;
    }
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
    out += "data = " + Quoted(p, kDecodeHeader, kDecodeHeader + length) + "\n";
    if (!barcode.truncated) {
      out += "tail = " + Hex(p, kDecodeHeader + length, kDecodeHeader + length + kTailBytes) + "\n";
    }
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
  if (out.flush()) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace vyn::cli

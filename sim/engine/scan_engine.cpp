/*
 * Plays the scan engine: power, trigger, RTS and bytes go in, and replies, CTS and speed changes
 * come out through the wire. A packet with a good checksum passes from OnPacket to HandlePacket
 * and on to the handler for its opcode, which may hold parameters and queue a reply. Replies share
 * one queue, timed so that none overtakes an earlier one. A speed change travels with the reply it
 * must follow and takes effect once the line has sent that reply. Switching power on or off drops
 * whatever is still waiting.
 */
#include "scan_engine.h"

#include <algorithm>
#include <utility>

namespace vyn::engine {

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr uint64_t kBitsPerByte = 10;

// Offsets in a packet.
constexpr size_t kOpcodeAt = 1;
constexpr size_t kSpecialMarkAt = 5;
constexpr size_t kSubCommandAt = 6;
constexpr size_t kParametersAt = 5;  // normal form: pairs after byte 4
constexpr size_t kArgumentsAt = 7;   // special form
constexpr size_t kFocusTimeAt = 7;
constexpr uint64_t kFocusTimeUnitNs = 100 * kNsPerMs;
constexpr uint32_t kPercent = 100;

// The first byte of the reply holds header and text length together, so a longer text would not
// fit the count.
constexpr size_t kLongestRevision = kLargestLength - kHeaderBytes;
constexpr char kEmptyRevisionFill = '?';

constexpr uint8_t kAck[] = {0x04, kOpAck, 0x00, 0x00};

struct SpeedValue {
  uint8_t value;
  uint32_t baud;
};
constexpr SpeedValue kSpeedValues[] = {
    {0x11, kEngineBaud115200},
};

// Returns 0 for a value with no known speed; the caller then leaves the speed alone.
uint32_t BaudForSpeedValue(uint8_t value) {
  for (const SpeedValue& speed : kSpeedValues) {
    if (speed.value == value) return speed.baud;
  }
  return 0;
}

bool IsSpecial(std::span<const uint8_t> packet) {
  // The size test also guarantees that the sub-command byte exists, so OnSpecialCommand can read
  // it unchecked; with no bytes after it the arguments are empty.
  return packet.size() > kSubCommandAt && packet[kSpecialMarkAt] == kSpecialMark;
}

}  // namespace

// The acknowledgement first: one comes with every read.
const ScanEngine::OpcodeHandler ScanEngine::kOpcodeHandlers[] = {
    {kOpAck, &ScanEngine::OnHostAck},
    {kOpParameterSend, &ScanEngine::OnParameterSend},
    {kOpRevisionRequest, &ScanEngine::OnRevisionRequest},
};

// Special sub-commands with a behaviour of their own; every other one is
// held and acknowledged.
const ScanEngine::SubCommandHandler ScanEngine::kSubCommandHandlers[] = {
    {kSubFocusMove, &ScanEngine::OnFocusMove},
};

ScanEngine::ScanEngine(EngineWire& wire, const EngineScenario& scenario)
    : wire_(wire), scenario_(scenario) {
  decode_.SetFaults(scenario_.faults);
}

ScanEngine::~ScanEngine() = default;

uint64_t ScanEngine::ByteTimeNs(uint32_t baud) {
  // Adding half the divisor rounds to the nearest nanosecond: at 9600 this gives 1,041,667 where
  // plain division would give 1,041,666. `baud` must not be 0.
  return (kBitsPerByte * kNsPerSecond + baud / 2) / baud;
}

// ---- Inputs ----

void ScanEngine::OnPower(bool on) {
  // A repeated level must stop here, or it would cancel replies that are still waiting.
  if (on == powered_) return;
  powered_ = on;
  if (!on && download_.PowerOff()) AdoptImageRevision();
  framing_only_ = on && download_.quiet();
  CancelTimers();
  assembler_.Reset();
  speed_after_reply_ = 0;
  if (!on) decode_.PowerOff();
  if (on) {
    ++counts_.power_ons;
    held_.Clear();
    // A send time left from before the power cycle would hold back the first new replies.
    next_reply_ns_ = 0;
    transmit_free_ns_ = wire_.NowNs();
    baud_ = scenario_.starts_at_115200 ? kEngineBaud115200 : kEngineBaud9600;
    wire_.SetBaud(baud_);
  }
  // Comes after CancelTimers, which stopped any pending rise: with RTS already up at power-on, the
  // CTS latency starts afresh here.
  UpdateCts();
  UpdateServiceModes();
}

void ScanEngine::OnTrigger(bool pulled) {
  if (pulled == trigger_pulled_) return;
  trigger_pulled_ = pulled;
  if (pulled && powered_) ++counts_.trigger_pulls;
  UpdateServiceModes();
  if (!powered_) return;
  if (pulled) {
    StartScan();
  } else {
    EndScan();
  }
}

void ScanEngine::OnRts(bool on) {
  if (on == rts_) return;
  rts_ = on;
  UpdateCts();
}

void ScanEngine::TakeInDownloadMode(uint8_t value, uint64_t now_ns) {
  const DownloadMode::Step step =
      download_.Take(value, now_ns, baud_, !assembler_.partial(), scenario_);
  // Set before the released bytes are assembled. Those came earlier than `value`, so they go
  // first, and the step's own answer is queued last, behind replies to packets they complete.
  framing_only_ = download_.quiet();
  for (uint8_t released : step.released) Assemble(released, now_ns);
  if (step.to_packets) Assemble(value, now_ns);
  PerformDownloadStep(step);
}

void ScanEngine::SetFaults(const EngineFaults& faults) {
  scenario_.faults = faults;
  decode_.SetFaults(faults);
  // Occurrences count from the moment a fault is set, so with the counters back at 0, Only(1) hits
  // the very next event.
  download_.ResetFaultCounts();
  replies_since_faults_ = 0;
  parameter_sends_since_faults_ = 0;
  packets_since_faults_ = 0;
  UpdateCts();
  UpdateServiceModes();
}

const char* ScanEngine::ModeName() const {
  // Indexed by the numeric phase, so the names must keep the order of DownloadPhase.
  static constexpr const char* kDownloadPhases[] = {"idle", "prepared", "ready", "receiving",
                                                    "received"};
  if (!powered_) return "off";
  if (download_.phase() != DownloadPhase::kNormal) {
    return kDownloadPhases[static_cast<size_t>(download_.phase())];
  }
  if (scan_test_.active()) return "scan_test";
  if (calibration_.active()) return "calibration";
  return trigger_pulled_ ? "scanning" : "idle";
}

EngineCounts ScanEngine::counts() const {
  EngineCounts counts = counts_;
  counts.abandoned = assembler_.abandoned();
  counts.unrecorded = received_.dropped() + replies_.dropped();
  return counts;
}

uint32_t ScanEngine::ReceivedWithOpcode(uint8_t opcode) const { return good_by_opcode_[opcode]; }

// ---- Download mode ----

void ScanEngine::PerformDownloadStep(const DownloadMode::Step& step) {
  if (step.image_takes_effect) AdoptImageRevision();
  if (step.answer.empty()) {
    // With no answer to ride on, the change waits for bytes already on the line, not for replies
    // still queued.
    if (step.baud_after != 0) ChangeSpeedWhenSent(step.baud_after);
    return;
  }
  // Raw bytes, not packets: behind earlier replies, but unframed and not
  // recorded among the replies (the download mode records what it took).
  const uint64_t now = wire_.NowNs();
  const uint64_t send_at = std::max(now + scenario_.reply_latency_ns, next_reply_ns_);
  next_reply_ns_ = send_at;
  QueueOutgoing(now, send_at, false, step.baud_after).bytes = step.answer;
}

void ScanEngine::AdoptImageRevision() {
  if (const std::optional<std::string>& text = download_.image_revision()) {
    scenario_.revision = *text;
  }
}

// ---- Packets ----

void ScanEngine::OnPacket(Packet whole, uint64_t now_ns) {
  const bool ok = ChecksumMatches(whole);
  // Recorded before any test, so packets with a bad checksum, and those a silent engine ignores,
  // still show up.
  RecordedPacket& record = received_.Add();
  record.time_ns = now_ns;
  record.baud = baud_;
  record.checksum_ok = ok;
  record.size = static_cast<uint16_t>(whole.size());
  std::copy(whole.begin(), whole.end(), record.bytes.begin());
  if (ok) ++good_by_opcode_[whole[kOpcodeAt]];
  ++counts_.packets;
  if (!ok) {
    ++counts_.bad_checksums;
    return;
  }
  if (scenario_.faults.silent) return;
  // Handlers see the packet without its checksum, so their size tests count only header and data.
  HandlePacket(whole.first(whole.size() - kFrameChecksumBytes));
}

void ScanEngine::HandlePacket(Packet packet) {
  const FallBack& fall_back = scenario_.faults.fall_back;
  // Counts good packets only while this fault is set: AfterPackets(2) fires on the second, then
  // disarms itself. The speed is set before the handler runs so that its reply carries the change;
  // a speed parameter in the same packet replaces it.
  if (fall_back.when == FallBack::When::kAfterPackets &&
      ++packets_since_faults_ == fall_back.packets) {
    scenario_.faults.fall_back = FallBack::Never();
    speed_after_reply_ = kEngineBaud9600;
  }
  for (const OpcodeHandler& handler : kOpcodeHandlers) {
    if (handler.opcode == packet[kOpcodeAt]) {
      (this->*handler.handle)(packet);
      break;
    }
  }
  UpdateServiceModes();
  // A speed change that no reply took with it waits for the replies queued
  // before, then for the line to be quiet.
  if (speed_after_reply_ != 0) {
    const uint32_t baud = std::exchange(speed_after_reply_, 0);
    const uint64_t now = wire_.NowNs();
    // The slot may hold bytes of an earlier reply; emptied, it sends nothing and only changes the
    // speed.
    QueueOutgoing(now, std::max(now, next_reply_ns_), false, baud).bytes.clear();
  }
}

void ScanEngine::OnParameterSend(Packet packet) {
  // Every parameter send counts, refused or not. Refusal returns before anything is held, so the
  // old values stand.
  if (scenario_.faults.refuse_parameters.Hits(++parameter_sends_since_faults_)) {
    Reply(scenario_.faults.refusal_reply);
    return;
  }
  if (IsSpecial(packet)) {
    OnSpecialCommand(packet);
  } else {
    OnNormalParameters(packet);
  }
}

void ScanEngine::OnNormalParameters(Packet packet) {
  // A packet that ends before its first pair gives 0 instead of wrapping round to a huge count.
  const size_t count = packet.size() > kParametersAt ? packet.size() - kParametersAt : 0;
  HeldParameters::ParseNormal(packet.data() + kParametersAt, count, &settings_);
  for (const HeldParameters::Setting& setting : settings_) {
    held_.Hold(setting);
    // An extended number with the same value is a different parameter. An unlisted speed value is
    // held but changes nothing, and of several known ones the last wins.
    if (!setting.extended && setting.number == kSpeedParameter) {
      if (const uint32_t baud = BaudForSpeedValue(setting.value)) speed_after_reply_ = baud;
    }
  }
  // Must follow the loop: the acknowledgement takes the new speed with it and itself still leaves
  // at the old one.
  Acknowledge();
}

void ScanEngine::OnSpecialCommand(Packet packet) {
  const uint8_t sub_command = packet[kSubCommandAt];
  // Held before the handler runs, so even a focus move that gets no answer is remembered.
  held_.HoldSpecial(sub_command, packet.subspan(kArgumentsAt));
  for (const SubCommandHandler& handler : kSubCommandHandlers) {
    if (handler.sub_command == sub_command) {
      (this->*handler.handle)(packet);
      return;
    }
  }
  Acknowledge();
}

// The engine moves its focus for t x 100 ms and acknowledges part-way. It
// answers within t x 100 ms or not at all, so a move of t = 0 is never
// answered.
void ScanEngine::OnFocusMove(Packet packet) {
  if (scenario_.faults.focus_move_silent) return;
  const uint64_t t = packet.size() > kFocusTimeAt ? packet[kFocusTimeAt] : 0;
  if (t == 0) return;
  // With t = 3 and 50 percent this is 300 ms x 50 / 100 = 150 ms on top of the reply latency.
  Acknowledge(t * kFocusTimeUnitNs * scenario_.focus_reply_percent / kPercent);
}

void ScanEngine::OnRevisionRequest(Packet) {
  const std::vector<uint8_t> text = RevisionText();
  std::vector<uint8_t> reply(kHeaderBytes + text.size());  // source and status 0
  reply[0] = static_cast<uint8_t>(reply.size());
  reply[kOpcodeAt] = kOpRevisionRequest;
  std::copy(text.begin(), text.end(), reply.begin() + kHeaderBytes);
  // Has to come before Reply, which picks up the pending speed change.
  if (scenario_.faults.fall_back.when == FallBack::When::kAfterRevisionRequest) {
    scenario_.faults.fall_back = FallBack::Never();
    speed_after_reply_ = kEngineBaud9600;
  }
  Reply(reply);
}

std::vector<uint8_t> ScanEngine::RevisionText() const {
  const std::string& revision = scenario_.revision;
  const int32_t wanted = scenario_.faults.revision_length;
  if (wanted < 0) {
    return std::vector<uint8_t>(revision.begin(),
                                revision.begin() + std::min(revision.size(), kLongestRevision));
  }
  std::vector<uint8_t> text(std::min(static_cast<size_t>(wanted), kLongestRevision));
  for (size_t i = 0; i < text.size(); ++i) {
    // Repeats the revision to fill the length: "ABC" at 5 bytes gives "ABCAB". The empty test also
    // keeps the remainder from dividing by zero.
    text[i] =
        static_cast<uint8_t>(revision.empty() ? kEmptyRevisionFill : revision[i % revision.size()]);
  }
  return text;
}

void ScanEngine::PassOnToServiceModes() {
  const bool held_changed = held_.changes() != modes_held_changes_;
  const bool scanning = powered_ && trigger_pulled_ && !scenario_.faults.silent;
  // The modes are updated only when a held value or the scanning state has changed. The silent
  // fault counts as not scanning, even with the trigger pulled.
  if (!held_changed && scanning == modes_scanning_) return;
  modes_held_changes_ = held_.changes();
  modes_scanning_ = scanning;
  scan_test_.Update(held_, scanning);
  calibration_.Update(held_, scanning);
}

// ---- Replies ----

void ScanEngine::Acknowledge(uint64_t extra_delay_ns) { Reply(kAck, sizeof kAck, extra_delay_ns); }

void ScanEngine::Reply(const std::vector<uint8_t>& packet, uint64_t extra_delay_ns) {
  Reply(packet.data(), packet.size(), extra_delay_ns);
}

// The reply waits framed in a queue whose slots keep their room.
void ScanEngine::Reply(const uint8_t* packet, size_t count, uint64_t extra_delay_ns) {
  const uint64_t now = wire_.NowNs();
  // If a reply is due at 152 ms, one that would be ready at 12 ms also waits until 152 ms, so
  // answers keep the order of their packets.
  const uint64_t send_at =
      std::max(now + scenario_.reply_latency_ns + extra_delay_ns, next_reply_ns_);
  next_reply_ns_ = send_at;
  // Taking the pending speed here leaves 0 behind, so HandlePacket does not queue the same change
  // again.
  std::vector<uint8_t>& whole =
      QueueOutgoing(now, send_at, true, std::exchange(speed_after_reply_, 0)).bytes;
  whole.assign(packet, packet + count);
  const uint16_t checksum = FrameChecksum(packet, count);
  whole.push_back(static_cast<uint8_t>(checksum >> 8));
  whole.push_back(static_cast<uint8_t>(checksum));
  if (scenario_.faults.bad_reply_checksum.Hits(++replies_since_faults_)) {
    // One more than the right low byte, wrapping from 0xFF to 0, so the checksum is sure to
    // differ.
    whole.back() = static_cast<uint8_t>(whole.back() + 1);
  }
}

void ScanEngine::SendOutgoing(Outgoing& outgoing) {
  // Only framed replies are recorded and counted; download answers go out raw, and an empty entry
  // serves just for its speed change.
  if (outgoing.reply) {
    Transmit(outgoing.bytes);
  } else if (!outgoing.bytes.empty()) {
    Put(outgoing.bytes);
  }
  if (outgoing.baud_after != 0) ChangeSpeedWhenSent(outgoing.baud_after);
}

void ScanEngine::Transmit(const std::vector<uint8_t>& whole) {
  Put(whole);
  SentReply& record = replies_.AddSlot();
  record.time_ns = wire_.NowNs();
  record.baud = baud_;
  record.bytes.assign(whole.begin(), whole.end());
  ++counts_.replies;
}

void ScanEngine::ChangeSpeedWhenSent(uint32_t baud) {
  const uint64_t now = wire_.NowNs();
  // The test keeps the unsigned difference from wrapping when the line is already free. Free at 5
  // ms and now 3 ms gives a wait of 2 ms.
  speed_changes_.Push(transmit_free_ns_ > now ? transmit_free_ns_ - now : 0) = baud;
}

void ScanEngine::ChangeSpeed(uint32_t& baud) {
  if (baud == baud_) return;
  baud_ = baud;
  wire_.SetBaud(baud);
}

// ---- CTS ----

void ScanEngine::UpdateCts() {
  const EngineFaults& faults = scenario_.faults;
  const bool wanted =
      powered_ && rts_ && !faults.silent && !faults.no_cts && !decode_.WithholdsCts();
  // CTS falls at once but rises only after its latency, and a rise still pending is given up.
  if (!wanted) {
    cts_timer_.Stop();
    if (cts_) {
      cts_ = false;
      wire_.SetCts(false);
    }
    return;
  }
  // Called again while a rise is pending, this must not restart the timer, or repeated calls would
  // keep putting CTS off.
  if (cts_ || cts_timer_.pending()) return;
  cts_timer_.Start(scenario_.cts_latency_ns + faults.cts_late_ns);
}

void ScanEngine::RaiseCts() {
  cts_ = true;
  wire_.SetCts(true);
}

// ---- Timers ----

void ScanEngine::CancelTimers() {
  scan_timer_.Stop();
  cts_timer_.Stop();
  // The bytes would otherwise go out in place of later ones.
  outgoing_.Clear();
  speed_changes_.Clear();
  scan_test_.Stop();
  calibration_.Stop();
}

}  // namespace vyn::engine

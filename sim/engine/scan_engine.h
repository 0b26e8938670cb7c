// A model of the laser scan engine at the far end of the terminal's serial
// port: what the driver relies on the engine to do, written against an
// abstract wire (engine_wire.h) so that it runs in virtual time on the
// simulated terminal or in real time on a real serial device.
//
// What it models:
// - Power: it works only while powered; every power-on starts afresh at
//   9600 bit/s (or 115200 when the scenario says so), holding no parameters.
//   Unpowered, it sends nothing and never raises CTS; power-off drops CTS and
//   forgets a half-received packet.
// - CTS follows RTS, after a latency, while the engine can take a packet.
// - Packets are received at the engine's speed and checked; a bad checksum
//   is ignored without a reply. Replies leave one after the other, each a
//   reply latency after its packet, in the order of the packets.
// - Parameter sends (normal and special) are held and acknowledged; the
//   speed parameter moves the engine to 115200 once the acknowledgement has
//   left the line; the revision request is answered with the revision text;
//   the focus-move command is acknowledged within its time.
// - Service modes (scan_test_mode.h, calibration_mode.h): while the trigger
//   is pulled they report reads or calibration results on their own.
// - Faults (engine_scenario.h), switchable at any time: silent, no CTS, late
//   CTS, bad reply checksums, refused parameters, revision text of a chosen
//   length, falling back to 9600, a focus move never answered.
// - Reading barcodes while the trigger is pulled, with the faults of a read:
//   decode_mode.h.
// - Firmware download by escape commands and XMODEM blocks: download_mode.h,
//   with the faults it can show.
//
// The control face (below the inputs) is what tests ask instead of counting
// bytes: held parameters, every packet received, every reply, counts.
// Single-threaded: the owner calls it from one thread, or under one lock.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calibration_mode.h"
#include "decode_mode.h"
#include "download_mode.h"
#include "engine_framing.h"
#include "engine_mode.h"
#include "engine_parameters.h"
#include "engine_records.h"
#include "engine_scenario.h"
#include "engine_timer.h"
#include "engine_wire.h"
#include "scan_test_mode.h"

namespace vyn::engine {

// Opcodes the engine knows.
inline constexpr uint8_t kOpParameterSend = 0xC6;
inline constexpr uint8_t kOpAck = 0xD0;
inline constexpr uint8_t kOpRevisionRequest = 0xA3;

// A parameter send whose byte 5 is this is a special command; byte 6 is its
// sub-command, its arguments follow.
inline constexpr uint8_t kSpecialMark = 0x4F;
inline constexpr uint8_t kSubFocusMove = 0xF3;
inline constexpr uint8_t kSubFocusPosition = 0xF4;

// The parameter that sets the engine's speed, and its values.
inline constexpr uint8_t kSpeedParameter = 0x9C;

struct ReceivedPacket {
  uint64_t time_ns;  // when its last byte arrived
  uint32_t baud;
  std::vector<uint8_t> bytes;  // as received, checksum included
  bool checksum_ok;
};

// A received packet as the engine records it, shown as a ReceivedPacket.
struct RecordedPacket {
  uint64_t time_ns;
  uint32_t baud;
  bool checksum_ok;
  uint16_t size;
  std::array<uint8_t, kLongestFrame> bytes;

  void ShowAs(ReceivedPacket* shown) const {
    shown->time_ns = time_ns;
    shown->baud = baud;
    shown->bytes.assign(bytes.begin(), bytes.begin() + size);
    shown->checksum_ok = checksum_ok;
  }
};

struct SentReply {
  uint64_t time_ns;  // when it was handed to the wire
  uint32_t baud;
  std::vector<uint8_t> bytes;  // checksum included
};

struct EngineCounts {
  uint32_t power_ons = 0;
  uint32_t packets = 0;        // whole packets received, good or bad
  uint32_t bad_checksums = 0;  // of those, the ones ignored for their checksum
  uint32_t abandoned = 0;      // partial packets given up (gap or power-off)
  uint32_t stray_bytes = 0;    // bytes that could not start a packet
  uint32_t replies = 0;
  uint32_t trigger_pulls = 0;  // pulls while powered
  uint64_t unrecorded = 0;     // packets and replies let go by the records
};

class ScanEngine : private ModeHost {
 public:
  ScanEngine(EngineWire& wire, const EngineScenario& scenario);
  ~ScanEngine() override;
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // ---- Inputs ----
  void OnPower(bool on);
  // The trigger line pulled (low) or released.
  void OnTrigger(bool pulled);
  void OnRts(bool on);
  // A byte that arrived at the engine's speed, at `now_ns` on the wire's
  // clock (the caller has the time at hand). Inline: every byte from the
  // host comes here, and outside download mode goes straight on to the
  // packet framing.
  void OnByte(uint8_t value, uint64_t now_ns) {
    if (framing_only_ && (value != kEscapeByte || assembler_.partial())) {
      Assemble(value, now_ns);
    } else if (powered_) {
      TakeInDownloadMode(value, now_ns);
    }
  }

  // ---- Control face ----
  bool powered() const { return powered_; }
  uint32_t baud() const { return baud_; }
  bool cts() const { return cts_; }
  bool rts() const { return rts_; }
  bool trigger_pulled() const { return trigger_pulled_; }
  const EngineScenario& scenario() const { return scenario_; }

  const EngineFaults& faults() const { return scenario_.faults; }
  // Takes effect at once; counted faults count from now.
  void SetFaults(const EngineFaults& faults);

  const HeldParameters& held() const { return held_; }
  std::optional<uint8_t> Parameter(uint8_t number) const { return held_.Parameter(number); }
  std::optional<uint8_t> ExtendedParameter(uint8_t number) const {
    return held_.ExtendedParameter(number);
  }
  std::optional<std::vector<uint8_t>> SpecialArguments(uint8_t sub_command) const {
    return held_.SpecialArguments(sub_command);
  }

  const ScanTestMode& scan_test() const { return scan_test_; }
  const CalibrationMode& calibration() const { return calibration_; }

  // Every whole packet received, good or bad, and every reply, in order.
  // The recent ones only, unless the scenario's record limit is 0.
  const std::vector<ReceivedPacket>& received() const { return received_.entries(); }
  const std::vector<SentReply>& replies() const { return replies_.entries(); }
  EngineCounts counts() const;
  // Packets with a good checksum and this opcode.
  uint32_t ReceivedWithOpcode(uint8_t opcode) const;

  // Reading: every read, what it sent and whether it was acknowledged.
  const DecodeMode& decode_mode() const { return decode_; }
  // Download mode: its phase, the image it received, what it was sent.
  const DownloadMode& download() const { return download_; }
  // What the engine is doing, in a word for traces: "off", "idle",
  // "scanning", "scan_test", "calibration", or the download phase
  // ("prepared", "ready", "receiving", "received").
  const char* ModeName() const;

  // The revision the engine reports now (a downloaded image may change it).
  const std::string& revision() const { return scenario_.revision; }

  // Time one byte (start bit, 8 data bits, stop bit) takes at `baud`.
  static uint64_t ByteTimeNs(uint32_t baud);

 private:
  // A packet as received, or without its checksum while it is handled.
  using Packet = std::span<const uint8_t>;
  using Handler = void (ScanEngine::*)(Packet packet);
  struct OpcodeHandler {
    uint8_t opcode;
    Handler handle;
  };
  struct SubCommandHandler {
    uint8_t sub_command;
    Handler handle;
  };
  static const OpcodeHandler kOpcodeHandlers[];
  static const SubCommandHandler kSubCommandHandlers[];

  void Assemble(uint8_t value, uint64_t now_ns) {
    switch (assembler_.Take(value, now_ns, scenario_.packet_gap_ns)) {
      case PacketAssembler::Result::kStray:
        ++counts_.stray_bytes;
        break;
      case PacketAssembler::Result::kComplete:
        OnPacket(assembler_.packet(), now_ns);
        break;
      case PacketAssembler::Result::kPartial:
        break;
    }
  }
  void TakeInDownloadMode(uint8_t value, uint64_t now_ns);
  void PerformDownloadStep(const DownloadMode::Step& step);
  void AdoptImageRevision();
  void OnPacket(Packet whole, uint64_t now_ns);
  void HandlePacket(Packet packet);
  void OnParameterSend(Packet packet);
  void OnNormalParameters(Packet packet);
  void OnSpecialCommand(Packet packet);
  void OnFocusMove(Packet packet);
  void OnRevisionRequest(Packet packet);
  // Reading (the rest in decode_mode.cpp).
  void StartScan() {
    // In a service mode the pull is the mode's; it reports in its own packets.
    if (scan_test_.active() || calibration_.active()) {
      scan_timer_.Stop();
      return;
    }
    scan_timer_.Start(scenario_.scan_time_ns);  // giving up a scan still pending
  }
  void EndScan() { scan_timer_.Stop(); }
  void FinishScan();
  void OnHostAck(Packet packet);

  std::vector<uint8_t> RevisionText() const;
  void Acknowledge(uint64_t extra_delay_ns = 0);
  // Queues a reply (without checksum) behind the ones before it.
  void Reply(const std::vector<uint8_t>& packet, uint64_t extra_delay_ns = 0);
  void Reply(const uint8_t* packet, size_t count, uint64_t extra_delay_ns = 0);
  // What waits for its time to leave the engine, in the order it was queued
  // (replies, raw answers in download mode, decode packets), and what it
  // does when its time comes.
  struct Outgoing {
    std::vector<uint8_t> bytes;  // checksum included; none for a speed change only
    bool reply = false;          // recorded among the replies
    uint32_t baud_after = 0;     // the speed to take once it has left; 0: none
  };
  // Queues bytes (perhaps none) to leave at `send_at_ns`, no earlier than
  // anything queued before; returns the item for its bytes.
  Outgoing& QueueOutgoing(uint64_t now_ns, uint64_t send_at_ns, bool reply, uint32_t baud_after) {
    Outgoing& outgoing = outgoing_.Push(send_at_ns - now_ns);
    outgoing.reply = reply;
    outgoing.baud_after = baud_after;
    return outgoing;
  }
  void SendOutgoing(Outgoing& outgoing);
  void Transmit(const std::vector<uint8_t>& whole);
  // Hands bytes to the wire and notes when they will have left.
  void Put(const std::vector<uint8_t>& bytes) {
    const uint64_t now = wire_.NowNs();
    wire_.Send(bytes.data(), bytes.size());
    transmit_free_ns_ = std::max(now, transmit_free_ns_) + bytes.size() * ByteTimeNs(baud_);
  }
  void ChangeSpeedWhenSent(uint32_t baud);
  void ChangeSpeed(uint32_t& baud);
  // Brings CTS, or its timer, in line with power, RTS, the faults and the
  // read: a call when none of those changed changes nothing, so callers that
  // changed none of them skip it.
  void UpdateCts();
  void RaiseCts();

  // Tells the service modes what changed: held parameters, trigger, power.
  // They look at nothing else, and a mode that is not entered waits for the
  // held parameters only: an update that changes nothing they wait for
  // would change nothing. (The scanning they were last told stands while
  // neither is entered: only a change of the held parameters enters one.)
  void UpdateServiceModes() {
    if (held_.changes() != modes_held_changes_ || scan_test_.active() || calibration_.active()) {
      PassOnToServiceModes();
    }
  }
  void PassOnToServiceModes();
  // ModeHost
  void SendOwnPacket(const std::vector<uint8_t>& packet) override { Reply(packet); }

  void CancelTimers();

  EngineWire& wire_;
  EngineScenario scenario_;

  bool powered_ = false;
  bool rts_ = false;
  bool cts_ = false;
  bool trigger_pulled_ = false;
  uint32_t baud_ = kEngineBaud9600;

  EngineTimer<ScanEngine, &ScanEngine::FinishScan> scan_timer_{wire_, this};
  EngineTimer<ScanEngine, &ScanEngine::RaiseCts> cts_timer_{wire_, this};
  TimedQueue<ScanEngine, Outgoing, &ScanEngine::SendOutgoing> outgoing_{wire_, this};
  // Speed changes waiting for the line to be quiet.
  TimedQueue<ScanEngine, uint32_t, &ScanEngine::ChangeSpeed> speed_changes_{wire_, this};

  PacketAssembler assembler_;
  // Powered, and download mode quiet as it last left it (download_.quiet()):
  // bytes go straight to the packet framing.
  bool framing_only_ = false;
  // The settings of the packet being handled.
  std::vector<HeldParameters::Setting> settings_;
  DownloadMode download_{scenario_.record_limit == 0 ? 0 : kKeptImageBytes};
  HeldParameters held_;
  // What the service modes were last told.
  bool modes_scanning_ = false;
  uint32_t modes_held_changes_ = 0;
  DecodeMode decode_{scenario_.record_limit};
  // A speed change that waits for the reply of the packet being handled.
  uint32_t speed_after_reply_ = 0;
  uint64_t next_reply_ns_ = 0;
  uint64_t transmit_free_ns_ = 0;

  // Counted since the faults were set.
  uint32_t replies_since_faults_ = 0;
  uint32_t parameter_sends_since_faults_ = 0;
  uint32_t packets_since_faults_ = 0;

  FixedRecords<RecordedPacket, ReceivedPacket> received_{scenario_.record_limit};
  sim::RecentRecords<SentReply> replies_{scenario_.record_limit};
  EngineCounts counts_;
  std::array<uint32_t, 256> good_by_opcode_{};

  // After the scenario they read from.
  ScanTestMode scan_test_{*this, wire_, scenario_.scan_test};
  CalibrationMode calibration_{*this, wire_, scenario_.calibration};
};

}  // namespace vyn::engine

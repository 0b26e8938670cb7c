// A fresh simulated terminal for each fuzz input, installed as the platform,
// with the driver state as at load; and an engine stand-in that answers the
// driver with bytes taken from the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "interface/driver_reset.h"
#include "protocol/packet.h"
#include "sim/terminal.h"
#include "support/event_records.h"
#include "support/packets.h"
#include "support/scripted_peer.h"

namespace vyn::fuzz {

// Owns the terminal for one input. The driver's workers use the terminal
// until they end, so the driver is reset (which ends them) before it goes.
class FuzzTerminal {
 public:
  explicit FuzzTerminal(const sim::Scenario& scenario = {})
      : terminal_(std::make_unique<sim::Terminal>(scenario)) {
    ResetDriverState();
    terminal_->Install();
  }
  ~FuzzTerminal() {
    ResetDriverState();
    platform::Install(nullptr);
  }
  FuzzTerminal(const FuzzTerminal&) = delete;
  FuzzTerminal& operator=(const FuzzTerminal&) = delete;

  sim::Terminal& terminal() { return *terminal_; }

 private:
  std::unique_ptr<sim::Terminal> terminal_;
};

// One answer of the stand-in: bytes to send (framed with a length byte and
// checksum when asked, so that the fuzzer reaches past the checksum test),
// nothing at all, or CTS held low while the driver waits for it. A late
// answer comes that long after the packet it answers, as reads come after
// the driver has let the engine settle and dropped what it sent meanwhile.
struct Answer {
  bool silent = false;
  bool cts_low = false;
  uint64_t late_ns = 0;
  test::Bytes bytes;
};

inline constexpr uint8_t kAnswerSilent = 0x01;
inline constexpr uint8_t kAnswerFramed = 0x02;
inline constexpr uint8_t kAnswerCtsLow = 0x04;
inline constexpr uint8_t kAnswerLate = 0x08;  // a byte of milliseconds follows the flags

// Cuts the input into answers: a flag byte (a delay byte after it for a late
// answer), a length, that many bytes.
inline std::vector<Answer> AnswersFrom(FuzzedDataProvider& input, size_t most) {
  std::vector<Answer> answers;
  while (input.remaining_bytes() > 0 && answers.size() < most) {
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    Answer answer;
    answer.silent = (flags & kAnswerSilent) != 0;
    answer.cts_low = (flags & kAnswerCtsLow) != 0;
    if ((flags & kAnswerLate) != 0)
      answer.late_ns = input.ConsumeIntegral<uint8_t>() * sim::kNsPerMs;
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 255);
    answer.bytes = input.ConsumeBytes<uint8_t>(count);
    if ((flags & kAnswerFramed) != 0 && answer.bytes.size() < 255) {
      answer.bytes.insert(answer.bytes.begin(), static_cast<uint8_t>(answer.bytes.size() + 1));
      answer.bytes = test::Framed(answer.bytes);
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

// Takes the line from the engine model and answers every whole packet the
// driver sends with the next answer, at the driver's current speed. Answers
// may be taken from the workers' threads too: the terminal's lock is held
// around every call that reaches the peer.
class ScriptedEngine {
 public:
  ScriptedEngine(sim::Terminal& terminal, std::vector<Answer> answers)
      : clock_(terminal.clock()),
        line_(terminal.line()),
        peer_(terminal.line()),
        answers_(std::move(answers)) {
    peer_.on_rts = [this](bool on) {
      line_.SetPeerBaud(line_.settings().baud_rate);
      line_.PeerSetCts(on && !cts_low_);
    };
    peer_.on_byte = [this](uint8_t) { AnswerWholePackets(); };
  }

  // The workers end before the peer they talk to, and no late answer is
  // left to come.
  ~ScriptedEngine() {
    ResetDriverState();
    for (const uint64_t id : late_) clock_.Cancel(id);
  }
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  // Sends the next answer unasked, as the engine sends decoded data.
  void Volunteer() { SendNext(); }
  bool exhausted() const { return next_ >= answers_.size(); }

 private:
  void AnswerWholePackets() {
    test::Bytes& in = peer_.received;
    while (!in.empty() && in.size() >= in[0] + kChecksumBytes) {
      in.erase(in.begin(), in.begin() + in[0] + kChecksumBytes);
      SendNext();
    }
  }

  void SendNext() {
    if (next_ >= answers_.size()) return;
    const Answer& answer = answers_[next_++];
    if (answer.late_ns == 0) {
      Send(answer);
    } else {
      late_.push_back(clock_.ScheduleAfter(answer.late_ns, [this, &answer] { Send(answer); }));
    }
  }

  void Send(const Answer& answer) {
    cts_low_ = answer.cts_low;
    line_.SetPeerBaud(line_.settings().baud_rate);
    if (!answer.silent) peer_.Send(answer.bytes);
  }

  sim::VirtualClock& clock_;
  sim::SerialLine& line_;
  test::ScriptedPeer peer_;
  std::vector<Answer> answers_;
  size_t next_ = 0;
  bool cts_low_ = false;
  std::vector<uint64_t> late_;
};

}  // namespace vyn::fuzz

/*
 * Turns bytes arriving one at a time into the phases of a firmware download. Take routes a byte to
 * the block or escape command in progress, to the packet framing or to the end of transmission,
 * and hands back a Step telling the caller what to send and which speed follows. Commands run
 * through kCommandRules, whose handlers check phase_ and move it on. Accepted block data gathers
 * in receiving_ and passes through scan_; the end of transmission moves both results into the
 * image fields, and image_pending_ then waits for s-mode or power-off.
 */
#include "download_mode.h"

#include <algorithm>
#include <utility>

namespace vyn::engine {

namespace {

constexpr uint8_t kFirstPrepareBytes[] = {0x1B, 0x58, 0x4C, 0x54, 0x21, 0x0D};
constexpr uint8_t kSecondPrepareBytes[] = {0x1B, 0x58, 0x4C, 0x54, 0x0F, 0x0D};
constexpr uint8_t kTransferBytes[] = {0x1B, 0x58, 0x4F, 0x0D};
constexpr uint8_t kSModeBytes[] = {0x1B, 0x55, 0x2A, 0x0D};

// The answer to either preparation command; the host does not examine it.
constexpr uint8_t kPrepareAnswer = kAckByte;

// Offsets in a block.
constexpr size_t kNumberAt = 1;
constexpr size_t kComplementAt = 2;
constexpr size_t kDataAt = 3;
// 3 + 128 = 131, the last of the 132 bytes.
constexpr size_t kChecksumAt = kDataAt + kDownloadBlockDataBytes;
static_assert(kChecksumAt + 1 == kDownloadBlockBytes);
constexpr uint8_t kFullByte = 0xFF;
constexpr uint8_t kFirstBlockNumber = 1;

// Records keep at most this many entries each (well over a megabyte of
// blocks), so that a long run stays bounded.
constexpr size_t kDownloadRecordLimit = 10000;

constexpr char kRevisionMarker[] = "Ver. ";
constexpr uint8_t kRevisionEnds[] = {0x00, '\r', '\n', kFillByte};

// Keeps the low eight bits: 128 fill bytes of 0x1A add up to 3328, which is 13 * 256, so their sum
// is 0.
uint8_t DataSum(const std::vector<uint8_t>& block) {
  uint32_t sum = 0;
  for (size_t i = kDataAt; i < kChecksumAt; ++i) sum += block[i];
  return static_cast<uint8_t>(sum);
}

// Keeps the earliest entries and drops later ones once the record is full.
template <typename Entry>
void Record(std::vector<Entry>& record, Entry entry) {
  if (record.size() < kDownloadRecordLimit) record.push_back(std::move(entry));
}

DownloadMode::Step Answer(uint8_t byte, uint32_t baud_after = 0) {
  DownloadMode::Step step;
  step.answer = {byte};
  step.baud_after = baud_after;
  return step;
}

}  // namespace

const DownloadMode::CommandRule DownloadMode::kCommandRules[] = {
    {EscapeCommand::kFirstPrepare, kFirstPrepareBytes, sizeof kFirstPrepareBytes,
     &DownloadMode::OnFirstPrepare},
    {EscapeCommand::kSecondPrepare, kSecondPrepareBytes, sizeof kSecondPrepareBytes,
     &DownloadMode::OnSecondPrepare},
    {EscapeCommand::kTransfer, kTransferBytes, sizeof kTransferBytes, &DownloadMode::OnTransfer},
    {EscapeCommand::kSMode, kSModeBytes, sizeof kSModeBytes, &DownloadMode::OnSMode},
};

DownloadMode::Step DownloadMode::Take(uint8_t value, uint64_t now_ns, uint32_t baud,
                                      bool packet_idle, const EngineScenario& scenario) {
  // Refreshed with each byte, because the handlers and AcceptBlock read the faults through this
  // pointer.
  faults_ = &scenario.faults;
  if ((!held_.empty() || !block_.empty()) && now_ns - last_byte_ns_ > scenario.packet_gap_ns) {
    held_.clear();
    block_.clear();
    ++abandoned_;
  }
  last_byte_ns_ = now_ns;

  // Comes before the escape and EOT tests, since block data may hold 0x1B or 0x04.
  if (!block_.empty()) return TakeBlockByte(value, now_ns);
  // In normal mode an ESC inside a partial packet is packet data and must not be taken from the
  // framing.
  const bool command_may_start = phase_ != DownloadPhase::kNormal || packet_idle;
  if (!held_.empty() || (value == kEscapeByte && command_may_start)) {
    return TakeEscapeByte(value, now_ns, baud);
  }
  if (phase_ == DownloadPhase::kNormal) {
    Step step;
    step.to_packets = true;
    return step;
  }
  if (phase_ == DownloadPhase::kReceiving && value == kSohByte) return TakeBlockByte(value, now_ns);
  // A repeated EOT is still answered in kReceived, but only the first one completes the image.
  const bool transfer_done =
      phase_ == DownloadPhase::kReceiving || phase_ == DownloadPhase::kReceived;
  if (transfer_done && value == kEotByte) return OnEndOfTransmission();
  ++stray_bytes_;
  return {};
}

bool DownloadMode::PowerOff() {
  if (!held_.empty() || !block_.empty()) ++abandoned_;
  held_.clear();
  block_.clear();
  phase_ = DownloadPhase::kNormal;
  return std::exchange(image_pending_, false);
}

// The marker's letters differ from each other, so a mismatch can only
// restart the match at its first letter.
void DownloadMode::RevisionScan::Take(uint8_t value) {
  constexpr size_t kMarkerLength = sizeof kRevisionMarker - 1;
  if (ended) return;
  if (found) {
    const bool end = std::find(std::begin(kRevisionEnds), std::end(kRevisionEnds), value) !=
                     std::end(kRevisionEnds);
    // The text already holds the five marker characters, so at most 59 follow them.
    if (end || text.size() == kLongestImageRevision) {
      ended = true;
    } else {
      text.push_back(static_cast<char>(value));
    }
    return;
  }
  if (value == static_cast<uint8_t>(kRevisionMarker[matched])) {
    if (++matched == kMarkerLength) {
      found = true;
      text = kRevisionMarker;
    }
  } else {
    // The mismatching byte may itself be the first letter: in "VeVer. " the second V sets matched
    // back to 1, and the marker is still found.
    matched = value == static_cast<uint8_t>(kRevisionMarker[0]) ? 1 : 0;
  }
}

std::optional<std::string> DownloadMode::RevisionInImage(const std::vector<uint8_t>& image) {
  RevisionScan scan;
  for (const uint8_t value : image) scan.Take(value);
  if (!scan.found) return std::nullopt;
  return scan.text;
}

// ---- Escape commands ----

DownloadMode::Step DownloadMode::TakeEscapeByte(uint8_t value, uint64_t now_ns, uint32_t baud) {
  held_.push_back(value);
  bool prefix = false;
  for (const CommandRule& rule : kCommandRules) {
    // No command is the start of another, so the first full match is the only one and the table's
    // order does not matter.
    if (held_.size() > rule.size || !std::equal(held_.begin(), held_.end(), rule.bytes)) continue;
    if (held_.size() < rule.size) {
      prefix = true;
      continue;
    }
    held_.clear();
    // A silent engine hears the command and does nothing about it.
    std::optional<Step> step;
    if (!faults_->silent) step = (this->*rule.handle)();
    Record(escapes_, {now_ns, baud, rule.command, step.has_value()});
    return step.value_or(Step{});
  }
  if (prefix) return {};

  // Not a command after all.
  Step step;
  if (phase_ == DownloadPhase::kNormal) {
    // The held bytes include the current one, so to_packets stays false; setting it would hand
    // that byte on twice.
    step.released = std::move(held_);
    held_.clear();
    return step;
  }
  // With 1B 58 1B, three bytes are counted, one is taken back, and the last ESC stays held.
  stray_bytes_ += static_cast<uint32_t>(held_.size());
  held_.clear();
  if (value == kEscapeByte) {  // it may start the next command
    --stray_bytes_;
    held_.push_back(value);
  }
  return step;
}

std::optional<DownloadMode::Step> DownloadMode::OnFirstPrepare() {
  // Taken again in kPrepared, so a host that missed the answer can repeat the command.
  if (phase_ != DownloadPhase::kNormal && phase_ != DownloadPhase::kPrepared) return std::nullopt;
  phase_ = DownloadPhase::kPrepared;
  return Answer(kPrepareAnswer);
}

std::optional<DownloadMode::Step> DownloadMode::OnSecondPrepare() {
  if (phase_ != DownloadPhase::kPrepared) return std::nullopt;
  phase_ = DownloadPhase::kReady;
  return Answer(kPrepareAnswer, kEngineBaud115200);
}

std::optional<DownloadMode::Step> DownloadMode::OnTransfer() {
  if (phase_ != DownloadPhase::kReady) return std::nullopt;
  // Returns before the phase changes, so a later transfer command is still accepted.
  if (faults_->transfer_answer) {
    Step step;
    step.answer = *faults_->transfer_answer;
    return step;
  }
  phase_ = DownloadPhase::kReceiving;
  expected_block_ = kFirstBlockNumber;
  receiving_.clear();
  receiving_bytes_ = 0;
  scan_ = {};
  return Answer(kNakByte);
}

std::optional<DownloadMode::Step> DownloadMode::OnSMode() {
  // Ends download mode from any phase, even amid a transfer; only a completed image takes effect.
  if (phase_ == DownloadPhase::kNormal) return std::nullopt;
  phase_ = DownloadPhase::kNormal;
  Step step;
  step.baud_after = kEngineBaud9600;
  step.image_takes_effect = std::exchange(image_pending_, false);
  return step;
}

// ---- Blocks ----

DownloadMode::Step DownloadMode::TakeBlockByte(uint8_t value, uint64_t now_ns) {
  block_.push_back(value);
  if (block_.size() < kDownloadBlockBytes) return {};
  std::vector<uint8_t> block = std::move(block_);
  // Take reads a non-empty block_ as a block in progress, so it must be empty after the move.
  block_.clear();
  if (faults_->silent) {
    Record(blocks_, {now_ns, std::move(block), false});
    return {};
  }
  const bool accepted = AcceptBlock(block);
  Record(blocks_, {now_ns, std::move(block), accepted});
  return Answer(accepted ? kAckByte : kNakByte);
}

bool DownloadMode::AcceptBlock(const std::vector<uint8_t>& block) {
  // Counted before any check, so damaged and repeated blocks also advance the fault's count.
  const bool refused = faults_->nak_blocks.Hits(++blocks_since_faults_);
  const uint8_t number = block[kNumberAt];
  // The cast drops any carry: block 0x01 with complement 0xFE gives 0xFF.
  const bool intact = static_cast<uint8_t>(number + block[kComplementAt]) == kFullByte &&
                      DataSum(block) == block[kChecksumAt];
  if (refused || !intact) return false;
  // A block sent again after its ACK was lost: acknowledged, not kept twice.
  if (receiving_bytes_ != 0 && number == static_cast<uint8_t>(expected_block_ - 1)) return true;
  if (number != expected_block_) return false;
  const auto data = block.begin() + kDataAt;
  const auto data_end = block.begin() + kChecksumAt;
  // Tested before a whole block is added, so a limit that is no multiple of 128 is overrun by part
  // of a block.
  if (kept_image_bytes_ == 0 || receiving_.size() < kept_image_bytes_) {
    receiving_.insert(receiving_.end(), data, data_end);
  }
  // Counts data beyond the kept part too. Being nonzero also shows that a block was accepted;
  // without that test a first block numbered 0 would pass as a repeat.
  receiving_bytes_ += static_cast<uint64_t>(data_end - data);
  for (auto at = data; at != data_end; ++at) scan_.Take(*at);
  ++expected_block_;
  return true;
}

DownloadMode::Step DownloadMode::OnEndOfTransmission() {
  ++eots_;
  if (faults_->silent) return {};
  Step step;
  if (phase_ == DownloadPhase::kReceiving) {
    image_ = std::move(receiving_);
    receiving_.clear();
    image_bytes_ = std::exchange(receiving_bytes_, 0);
    image_revision_ = scan_.found ? std::optional<std::string>(scan_.text) : std::nullopt;
    scan_ = {};
    ++images_;
    image_pending_ = true;
    phase_ = DownloadPhase::kReceived;
    step.baud_after = kEngineBaud9600;
  }
  // The fault holds back only the ACK; the image is complete and the speed change still stands.
  if (!faults_->eot_unanswered) step.answer = {kAckByte};
  return step;
}

}  // namespace vyn::engine

// The scan engine's download mode: the escape commands that move it in and
// out, and the receiver of a firmware image sent as XMODEM blocks with the
// 8-bit checksum. A state machine over the bytes that reach the engine; the
// engine (scan_engine.h) sends its answers and changes its speed.
//
// What it models:
// - Escape commands are recognised by their leading ESC (0x1B) wherever a
//   packet or a block could start. Bytes are held while they spell the start
//   of a known command; when they turn out not to (a packet whose length byte
//   is 27), they go back to the packet framing. A pause longer than the
//   packet gap forgets a half-received command or block.
// - First preparation command (1B 58 4C 54 21 0D, normal mode): answers one
//   byte (ACK) and takes raw commands only from then on. Second (1B 58 4C 54
//   0F 0D): answers one byte (ACK), then talks at 115200 once it has left.
//   Transfer command (1B 58 4F 0D): answers NAK and receives blocks.
// - A block (SOH, number, complement, 128 data bytes, sum of the data modulo
//   256) is acknowledged with ACK when its complement and checksum are right
//   and its number is the expected one (1 first, wrapping from 255 to 0); its
//   data is kept. A block repeating the last accepted number is acknowledged
//   and dropped; every other block is answered NAK and dropped, and the
//   number expected stays: like any XMODEM receiver, it waits for that block
//   to be sent again.
// - The end of transmission (EOT) is acknowledged with ACK; the image is
//   complete (a whole number of blocks, fill included) and the engine talks
//   at 9600 once the answer has left. The s-mode command (1B 55 2A 0D)
//   returns it to normal mode. Power-off ends download mode at any point.
// - A complete image takes effect when download mode ends (s-mode command or
//   power-off): if it holds the text "Ver. ", the engine's revision becomes
//   the text from there up to the first zero, CR, LF or fill (0x1A) byte, at
//   most 64 bytes; otherwise the revision stays.
// - Faults (EngineFaults): silent (commands and blocks recorded, nothing
//   answered or acted on); the transfer command answered otherwise or not at
//   all (the engine then stays waiting for it); chosen blocks refused
//   however good; the end of transmission never acknowledged.
// Single-threaded, like the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_scenario.h"

namespace vyn::engine {

inline constexpr uint8_t kEscapeByte = 0x1B;
inline constexpr uint8_t kSohByte = 0x01;
inline constexpr uint8_t kEotByte = 0x04;
inline constexpr uint8_t kAckByte = 0x06;
inline constexpr uint8_t kNakByte = 0x15;
inline constexpr uint8_t kFillByte = 0x1A;

inline constexpr size_t kDownloadBlockBytes = 132;
inline constexpr size_t kDownloadBlockDataBytes = 128;
inline constexpr size_t kLongestImageRevision = 64;

enum class DownloadPhase : uint8_t {
  kNormal,     // not in download mode: packets
  kPrepared,   // after the first preparation command; at 9600
  kReady,      // after the second; at 115200, waiting for the transfer command
  kReceiving,  // blocks, until the end of transmission
  kReceived,   // after the end of transmission; at 9600, waiting for s-mode
};

enum class EscapeCommand : uint8_t { kFirstPrepare, kSecondPrepare, kTransfer, kSMode };

struct ReceivedEscape {
  uint64_t time_ns;  // when its last byte arrived
  uint32_t baud;
  EscapeCommand command;
  bool acted_on;  // false when it came in a phase that does not take it, or silent
};

struct ReceivedBlock {
  uint64_t time_ns;            // when its last byte arrived
  std::vector<uint8_t> bytes;  // all 132
  bool accepted;               // answered ACK
};

// When its records are bounded, the engine keeps only the beginning of an
// image, so that a download of any size costs it no more than this; the
// revision is found in the whole image all the same.
inline constexpr size_t kKeptImageBytes = 64 * 1024;

class DownloadMode {
 public:
  // Keeps at most `kept_image_bytes` of an image (0: all of it).
  explicit DownloadMode(size_t kept_image_bytes = 0) : kept_image_bytes_(kept_image_bytes) {}

  // What the engine does about one byte.
  struct Step {
    // Held bytes that turned out to start a packet, for the packet framing,
    // and whether this byte follows them there.
    std::vector<uint8_t> released;
    bool to_packets = false;
    // Sent after the reply latency, behind earlier replies.
    std::vector<uint8_t> answer;
    // The speed to talk at once the answer (or, without one, the line) is
    // quiet; 0 for no change.
    uint32_t baud_after = 0;
    // Download mode ended with a complete image: its revision takes effect.
    bool image_takes_effect = false;
  };

  // One byte that reached the powered engine at `baud`. `packet_idle` says
  // that the packet framing holds no partial packet.
  Step Take(uint8_t value, uint64_t now_ns, uint32_t baud, bool packet_idle,
            const EngineScenario& scenario);
  // Outside download mode, holding no command in progress: then Take only
  // hands a byte on to the packet framing, unless it is an escape byte
  // where a packet could start. Nothing but Take and PowerOff changes it.
  bool quiet() const { return phase_ == DownloadPhase::kNormal && held_.empty() && block_.empty(); }
  // Power is gone: download mode ends, half-received bytes are forgotten.
  // True when a complete image takes effect.
  bool PowerOff();
  // Counted faults count from now.
  void ResetFaultCounts() { blocks_since_faults_ = 0; }

  // ---- Control face ----
  DownloadPhase phase() const { return phase_; }
  // The last complete image, a whole number of blocks (its kept beginning
  // only, when the engine keeps a bounded part); empty before any.
  const std::vector<uint8_t>& image() const { return image_; }
  // Its whole size, and the revision text it carries (see above), if any.
  uint64_t image_bytes() const { return image_bytes_; }
  const std::optional<std::string>& image_revision() const { return image_revision_; }
  uint32_t images() const { return images_; }
  const std::vector<ReceivedEscape>& escapes() const { return escapes_; }
  const std::vector<ReceivedBlock>& blocks() const { return blocks_; }
  uint32_t eots() const { return eots_; }
  // Bytes in download mode that start neither a command nor a block.
  uint32_t stray_bytes() const { return stray_bytes_; }
  // Commands and blocks given up half-way (pause or power-off).
  uint32_t abandoned() const { return abandoned_; }

  // The revision text an image carries, if any (see above).
  static std::optional<std::string> RevisionInImage(const std::vector<uint8_t>& image);

 private:
  // A command's effect in the current phase; nothing when the phase does
  // not take it.
  using Handler = std::optional<Step> (DownloadMode::*)();
  struct CommandRule {
    EscapeCommand command;
    const uint8_t* bytes;
    size_t size;
    Handler handle;
  };
  static const CommandRule kCommandRules[];

  Step TakeEscapeByte(uint8_t value, uint64_t now_ns, uint32_t baud);
  Step TakeBlockByte(uint8_t value, uint64_t now_ns);
  Step OnEndOfTransmission();
  std::optional<Step> OnFirstPrepare();
  std::optional<Step> OnSecondPrepare();
  std::optional<Step> OnTransfer();
  std::optional<Step> OnSMode();
  bool AcceptBlock(const std::vector<uint8_t>& block);

  const EngineFaults* faults_ = nullptr;  // of the byte being taken

  DownloadPhase phase_ = DownloadPhase::kNormal;
  std::vector<uint8_t> held_;   // an escape command in progress
  std::vector<uint8_t> block_;  // a block in progress
  uint64_t last_byte_ns_ = 0;

  uint8_t expected_block_ = 1;
  // Finds the revision text in an image as its bytes come.
  struct RevisionScan {
    size_t matched = 0;  // of the marker
    bool found = false;
    bool ended = false;
    std::string text;
    void Take(uint8_t value);
  };

  const size_t kept_image_bytes_;
  std::vector<uint8_t> receiving_;
  uint64_t receiving_bytes_ = 0;
  RevisionScan scan_;
  std::vector<uint8_t> image_;
  uint64_t image_bytes_ = 0;
  std::optional<std::string> image_revision_;
  bool image_pending_ = false;  // complete, not yet in effect
  uint32_t images_ = 0;
  uint32_t blocks_since_faults_ = 0;

  std::vector<ReceivedEscape> escapes_;
  std::vector<ReceivedBlock> blocks_;
  uint32_t eots_ = 0;
  uint32_t stray_bytes_ = 0;
  uint32_t abandoned_ = 0;
};

}  // namespace vyn::engine

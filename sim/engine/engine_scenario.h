// Everything a test or a scenario file can choose about the scan engine
// model: how it behaves when it works, and the faults it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "service_scenario.h"
#include "sim/recent_records.h"

namespace vyn::engine {

inline constexpr uint32_t kEngineBaud9600 = 9600;
inline constexpr uint32_t kEngineBaud115200 = 115200;

// Which events of a series a fault hits: none, every one, or only the n-th
// (1 = the first) counted from the moment the fault was set.
struct Occurrence {
  enum class Kind : uint8_t { kNever, kAlways, kOnly };

  Kind kind = Kind::kNever;
  uint32_t n = 0;

  static Occurrence Never() { return {}; }
  static Occurrence Always() { return {Kind::kAlways, 0}; }
  static Occurrence Only(uint32_t nth) { return {Kind::kOnly, nth}; }

  // `index` is the event's number since the fault was set, 1-based.
  bool Hits(uint32_t index) const {
    return kind == Kind::kAlways || (kind == Kind::kOnly && index == n);
  }
  bool operator==(const Occurrence&) const = default;
};

// When an engine that was moved to 115200 drops back to 9600 by itself, as
// an engine that resets would. It happens once, after the reply to the
// triggering packet has left the line.
struct FallBack {
  enum class When : uint8_t { kNever, kAfterPackets, kAfterRevisionRequest };

  When when = When::kNever;
  uint32_t packets = 0;  // for kAfterPackets: after the n-th packet from now

  static FallBack Never() { return {}; }
  static FallBack AfterPackets(uint32_t n) { return {When::kAfterPackets, n}; }
  static FallBack AfterRevisionRequest() { return {When::kAfterRevisionRequest, 0}; }
  bool operator==(const FallBack&) const = default;
};

// What can go wrong with one read (decode_mode.h): the engine sends its
// invalid-interrupt packet instead of the barcode, spoils the checksum, stops
// the packet short, sends nothing, or withholds CTS when the host raises RTS
// for its acknowledgement.
enum class DecodeFault : uint8_t {
  kNone,
  kInvalidInterrupt,
  kBadChecksum,
  kTruncated,
  kSilent,
  kNoAckCts,
};

inline constexpr size_t kBarcodeTailBytes = 8;
// The most data a decode packet can carry (its length byte at 255).
inline constexpr size_t kLongestBarcodeData = 242;

// One barcode in front of the engine: what a read of it sends.
struct Barcode {
  uint8_t code_type = 0;  // the engine's symbology code, byte 4 of the packet
  std::string data;       // any bytes; at most kLongestBarcodeData are sent
  std::array<uint8_t, kBarcodeTailBytes> tail{};
  DecodeFault fault = DecodeFault::kNone;

  bool operator==(const Barcode&) const = default;
};

// A reply that is not the acknowledgement: opcode 0xD1 with one data byte.
// Built from an array rather than an initializer list, which some optimising
// compilers take for uninitialised memory when it is inlined.
inline std::vector<uint8_t> DefaultRefusalReply() {
  static constexpr uint8_t kReply[] = {0x05, 0xD1, 0x00, 0x00, 0x01};
  return std::vector<uint8_t>(std::begin(kReply), std::end(kReply));
}

struct EngineFaults {
  // Never answers and never raises CTS; packets are still recorded.
  bool silent = false;
  // Never raises CTS, but answers a packet that reaches it anyway.
  bool no_cts = false;
  // Raises CTS this much later than its latency says.
  uint64_t cts_late_ns = 0;
  // Replies (of any kind) whose checksum is sent wrong; counted over replies.
  Occurrence bad_reply_checksum = Occurrence::Never();
  // Parameter sends answered with `refusal_reply` instead of the
  // acknowledgement; counted over parameter sends. A refused packet changes
  // nothing in the engine.
  Occurrence refuse_parameters = Occurrence::Never();
  // Sent instead of the acknowledgement, checksum appended (at least 4 bytes).
  std::vector<uint8_t> refusal_reply = DefaultRefusalReply();
  // When set (>= 0), the revision reply carries a text of exactly this many
  // bytes: the revision repeated, or '?' when it is empty. At most 251.
  int32_t revision_length = -1;
  FallBack fall_back = FallBack::Never();
  // The focus-move command is never answered.
  bool focus_move_silent = false;

  // Reads hit by a fault whatever their barcode says; counted over reads.
  Occurrence decode_invalid_interrupt = Occurrence::Never();
  Occurrence decode_bad_checksum = Occurrence::Never();
  Occurrence decode_truncated = Occurrence::Never();
  Occurrence decode_silent = Occurrence::Never();
  Occurrence host_ack_no_cts = Occurrence::Never();

  // Download mode (download_mode.h). When set, the transfer command is
  // answered with these bytes instead of NAK (nothing at all when empty),
  // and the engine goes on waiting for it.
  std::optional<std::vector<uint8_t>> transfer_answer = std::nullopt;
  // Blocks answered NAK however good they are; counted over blocks received.
  Occurrence nak_blocks = Occurrence::Never();
  // The end of transmission is never acknowledged.
  bool eot_unanswered = false;

  bool operator==(const EngineFaults&) const = default;
};

struct EngineScenario {
  // The text of the revision reply (at most 251 bytes are sent).
  std::string revision = "Ver. TM06J03m";
  // Whether the engine talks at 115200 right after power-on, as one that was
  // left there by an earlier host.
  bool starts_at_115200 = false;
  // From RTS rising to CTS rising.
  uint64_t cts_latency_ns = 1'000'000;
  // From the end of a packet to the start of its reply.
  uint64_t reply_latency_ns = 2'000'000;
  // A pause between two bytes longer than this abandons a partial packet.
  uint64_t packet_gap_ns = 50'000'000;
  // The focus-move command with time t is acknowledged after this share of
  // t x 100 ms, on top of the reply latency.
  uint32_t focus_reply_percent = 50;
  // What the engine reports in its scan-test and calibration modes.
  ScanTestScenario scan_test;
  CalibrationScenario calibration;

  // Reading (decode_mode.h): from the trigger pull to the decode packet.
  uint64_t scan_time_ns = 100'000'000;
  // Whether a symbology whose enable parameter the host set to 0 is not
  // decoded, as by a real engine; off, every barcode is sent as listed.
  bool honour_enables = true;
  // What the reads meet, one barcode per read, in order.
  std::vector<Barcode> barcodes;
  // At the end of the list, start again at its first barcode instead of
  // finding nothing more.
  bool repeat_barcodes = false;

  EngineFaults faults;

  // How many entries each of its records keeps at least (0: all of them).
  size_t record_limit = sim::kRecentRecords;
};

}  // namespace vyn::engine

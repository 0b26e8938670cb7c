// The engine reading barcodes. While the trigger line is pulled it scans;
// when the scan ends it sends, on its own, the decode-data packet of the next
// barcode in front of it, and takes the host's acknowledgement in return.
//
// What it models:
// - One read per pull. The scan ends the scenario's scan time after the
//   pull; a release or a power-off before then ends the read unfinished:
//   nothing is sent and the barcode stays next. In the scan-test and
//   calibration modes a pull is no read: those modes report in packets of
//   their own.
// - The decode-data packet: length L = 13 + data length, opcode 0xF3,
//   source 0, status 0, the code type, the data, the 8-byte tail, the
//   checksum. The invalid-interrupt packet is 05 F3 00 00 E1 FE 27.
// - The acknowledgement (an ACK packet, opcode 0xD0, such as the host's
//   04 D0 04 00) is recorded against the read that sent the last packet; one
//   that answers no packet is counted as unexpected.
// - The barcodes: one per read, in the scenario's order. When the list is
//   used up the reads find nothing and send nothing, unless the scenario
//   repeats the list from its start. Power cycles do not move the list: it is
//   what lies in front of the engine, not what it holds.
// - With `honour_enables`, a symbology whose enable parameter the host set to
//   0 is not decoded (nothing is sent for that read); a parameter the host
//   never set counts as on. Parameter 0x10 rules the UPC/EAN add-ons: 0 reads
//   an add-on barcode without its add-on, 1 reads only barcodes with one, 2
//   reads both as they come. The enable parameter of each code type is in
//   kEnableRules (decode_mode.cpp), after the command table and the slots
//   that govern each caller code.
// - Faults, per barcode (Barcode::fault) or engine-wide (EngineFaults, over
//   reads; an engine-wide fault that hits a read wins over the barcode's):
//   the invalid-interrupt packet instead of the barcode, a spoiled checksum,
//   a packet four bytes short (the last two tail bytes and the checksum never
//   come), nothing at all, and CTS withheld when the host raises RTS for the
//   acknowledgement (the acknowledgement is still taken when it comes). A
//   silent engine sends nothing either.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine_framing.h"
#include "engine_parameters.h"
#include "engine_records.h"
#include "engine_scenario.h"

namespace vyn::engine {

inline constexpr uint8_t kOpDecodeData = 0xF3;

// What became of one read.
enum class ReadOutcome : uint8_t {
  kSent,              // the barcode's decode-data packet, perhaps spoiled by a fault
  kInvalidInterrupt,  // the invalid-interrupt packet
  kSilent,            // nothing, by a fault
  kDisabled,          // nothing: the host switched the barcode's symbology off
  kNoBarcode,         // nothing: no barcode was left
};

struct DecodeRead {
  uint64_t time_ns;  // when the scan ended
  int32_t barcode;   // index in the scenario's list; -1 when none was left
  ReadOutcome outcome;
  DecodeFault fault;          // the fault in force for this read
  std::vector<uint8_t> sent;  // the bytes put on the line, checksum included
  bool host_ack = false;      // an acknowledgement answered it
  uint64_t host_ack_ns = 0;
};

// A read as the engine records it, shown as a DecodeRead.
struct RecordedRead {
  uint64_t time_ns;
  int32_t barcode;
  ReadOutcome outcome;
  DecodeFault fault;
  bool host_ack;
  uint64_t host_ack_ns;
  uint16_t sent_size;
  std::array<uint8_t, kLongestFrame> sent;

  void ShowAs(DecodeRead* shown) const;
};

class DecodeMode {
 public:
  // The reads keep the `record_limit` recent records (0: all); the counts
  // go on counting.
  explicit DecodeMode(size_t record_limit) : reads_(record_limit) {}

  // Ends one scan: takes the next barcode, applies the held parameters and
  // the faults, records the read and returns what to send (empty: nothing).
  // The bytes stay valid until the next read.
  std::span<const uint8_t> Read(const EngineScenario& scenario, const HeldParameters& held,
                                uint64_t now_ns);
  // An acknowledgement arrived; returns whether it ends CTS being withheld.
  // Inline: one comes with every read.
  bool TakeHostAck(uint64_t now_ns) {
    ++host_acks_;
    if (!awaiting_ack_) {
      ++unexpected_host_acks_;
      return false;
    }
    if (RecordedRead* read = reads_.Find(awaiting_record_)) {
      read->host_ack = true;
      read->host_ack_ns = now_ns;
    }
    awaiting_ack_ = false;
    return std::exchange(withhold_cts_, false);
  }
  // Whether CTS stays down: a read waits for its acknowledgement under the
  // fault that withholds CTS for it.
  bool WithholdsCts() const { return awaiting_ack_ && withhold_cts_; }
  // The power went: no read waits for an acknowledgement any more.
  void PowerOff();
  // The engine-wide faults in force from now; they count reads from now.
  void SetFaults(const EngineFaults& faults);

  const std::vector<DecodeRead>& reads() const { return reads_.entries(); }
  uint32_t read_count() const { return read_count_; }
  uint32_t host_acks() const { return host_acks_; }
  uint32_t unexpected_host_acks() const { return unexpected_host_acks_; }

 private:
  // Inline, as is PacketFor: every read asks, and mostly finds no fault and
  // the packet it made before.
  DecodeFault FaultFor(const EngineScenario& scenario, const Barcode* barcode) {
    if (scenario.faults.silent) return DecodeFault::kSilent;
    if (read_faults_set_) {
      if (const DecodeFault fault = EngineWideFault(scenario); fault != DecodeFault::kNone) {
        return fault;
      }
    }
    return barcode != nullptr ? barcode->fault : DecodeFault::kNone;
  }
  DecodeFault EngineWideFault(const EngineScenario& scenario);
  const Barcode* NextBarcode(const EngineScenario& scenario, int32_t* index);
  // Into packet_: the barcode's packet as the held parameters let it be
  // read; false when they do not let it be read at all.
  bool PacketFor(const EngineScenario& scenario, const HeldParameters& held,
                 const Barcode& barcode) {
    if (&barcode == packet_barcode_ && held.changes() == packet_held_changes_) {
      return packet_readable_;
    }
    return MakePacket(scenario, held, barcode);
  }
  bool MakePacket(const EngineScenario& scenario, const HeldParameters& held,
                  const Barcode& barcode);

  size_t next_barcode_ = 0;
  uint32_t reads_since_faults_ = 0;
  bool read_faults_set_ = false;  // any engine-wide fault of a read
  uint32_t read_count_ = 0;
  bool awaiting_ack_ = false;
  bool withhold_cts_ = false;
  // The awaiting read's number in the record.
  uint64_t awaiting_record_ = 0;
  uint32_t host_acks_ = 0;
  uint32_t unexpected_host_acks_ = 0;
  FixedRecords<RecordedRead, DecodeRead> reads_;
  // The last barcode's packet as the held parameters let it be read, kept
  // while neither changes: a barcode read again is not encoded again.
  const Barcode* packet_barcode_ = nullptr;
  uint32_t packet_held_changes_ = 0;
  bool packet_readable_ = false;
  std::vector<uint8_t> packet_;  // checksum included
  std::string data_;             // the barcode being encoded, as sent
};

}  // namespace vyn::engine

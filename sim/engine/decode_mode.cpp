#include "decode_mode.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "engine_framing.h"
#include "scan_engine.h"

namespace vyn::engine {

namespace {

// Length byte of a decode packet without data: header, code type, tail.
constexpr size_t kEmptyDecodeLength = kHeaderBytes + 1 + kBarcodeTailBytes;
constexpr uint8_t kInvalidInterruptCode = 0xE1;
constexpr uint8_t kInvalidInterrupt[] = {0x05, kOpDecodeData, 0x00, 0x00, kInvalidInterruptCode};
constexpr size_t kCodeTypeAt = kHeaderBytes;
constexpr size_t kDataAt = kCodeTypeAt + 1;
// A truncated packet ends this many bytes early: two tail bytes and the checksum.
constexpr size_t kTruncatedBytes = 4;

// The parameter that switches each code type on, as the command table holds
// them and the configuration slots that govern the caller codes set them.
// Slot 8 governs no caller code; its parameter 0x09 is taken for code type
// 0x07, the one code type that no slot governs. Code types in no row are
// always decoded.
struct EnableRule {
  uint8_t code_type;
  bool extended;  // sent with the 0xF0 prefix
  uint8_t parameter;
};

constexpr EnableRule kEnableRules[] = {
    {0x01, false, 0x00},  // caller code 8, slot 0
    {0x13, false, 0x00},  // caller code 8, slot 0
    {0x02, false, 0x07},  // caller code 9, slot 1
    {0x03, false, 0x08},  // caller code 13, slot 9 (0x08 stays 0 for Option bit 1)
    {0x26, false, 0x08},  // caller code 23, slot 9
    {0x0F, false, 0x0E},  // caller code 15, slot 9
    {0x04, false, 0x05},  // caller code 10, slots 6 and 11
    {0x05, false, 0x05},  // caller code 16, slots 6 and 11
    {0x06, false, 0x06},  // caller code 11, slot 7
    {0x07, false, 0x09},  // caller code 12, slot 8
    {0x08, false, 0x01},  // caller code 3, slots 2 and 3 (0x01, 0x03, 0x04 go together)
    {0x0B, false, 0x03},  // caller code 2
    {0x0A, false, 0x04},  // caller code 5
    {0x09, false, 0x02},  // caller code 7, slots 4 and 5
    {0x0E, false, 0x0B},  // caller code 14, slot 10
    {0x24, true, 0x52},   // caller code 17, slots 12 and 15
    {0x23, true, 0x53},   // caller code 18, slot 13
    {0x25, true, 0x54},   // caller code 19, slots 14 and 16
};

// UPC/EAN code types 0x08..0x0B; 0x40 added marks a 2-character add-on,
// 0x80 a 5-character one.
constexpr uint8_t kUpcEanFirst = 0x08;
constexpr uint8_t kUpcEanLast = 0x0B;
constexpr uint8_t kAddonMarks = 0xC0;
constexpr uint8_t kAddon2Mark = 0x40;
constexpr uint8_t kAddon5Mark = 0x80;
constexpr size_t kAddon2Length = 2;
constexpr size_t kAddon5Length = 5;

// Parameter 0x10 and its values.
constexpr uint8_t kAddonParameter = 0x10;
constexpr uint8_t kAddonIgnored = 0;
constexpr uint8_t kAddonRequired = 1;

// The base code of a UPC/EAN code type and the length of its add-on (0 when
// it has none); nothing for any other code type.
struct UpcEan {
  uint8_t base;
  size_t addon_length;
};

std::optional<UpcEan> AsUpcEan(uint8_t code_type) {
  const auto base = static_cast<uint8_t>(code_type & ~kAddonMarks);
  if (base < kUpcEanFirst || base > kUpcEanLast) return std::nullopt;
  switch (code_type & kAddonMarks) {
    case 0:
      return UpcEan{base, 0};
    case kAddon2Mark:
      return UpcEan{base, kAddon2Length};
    case kAddon5Mark:
      return UpcEan{base, kAddon5Length};
    default:
      return std::nullopt;
  }
}

bool SymbologyOn(const HeldParameters& held, uint8_t code_type) {
  for (const EnableRule& rule : kEnableRules) {
    if (rule.code_type != code_type) continue;
    const std::optional<uint8_t> value =
        rule.extended ? held.ExtendedParameter(rule.parameter) : held.Parameter(rule.parameter);
    return !value || *value != 0;
  }
  return true;
}

// The barcode as the held parameters let the engine read it; false when they
// do not let it be read at all.
bool ReadAsSet(const HeldParameters& held, uint8_t* code_type, std::string* data) {
  const std::optional<UpcEan> upc_ean = AsUpcEan(*code_type);
  if (!upc_ean) return SymbologyOn(held, *code_type);
  if (!SymbologyOn(held, upc_ean->base)) return false;
  const std::optional<uint8_t> addons = held.Parameter(kAddonParameter);
  if (addons == kAddonRequired && upc_ean->addon_length == 0) return false;
  if (addons == kAddonIgnored && upc_ean->addon_length != 0) {
    *code_type = upc_ean->base;
    data->resize(data->size() - std::min(data->size(), upc_ean->addon_length));
  }
  return true;
}

// Into `whole`, whose room is reused.
void DecodePacket(uint8_t code_type, const std::string& data,
                  const std::array<uint8_t, kBarcodeTailBytes>& tail, std::vector<uint8_t>* whole) {
  const size_t count = std::min(data.size(), kLongestBarcodeData);
  const size_t length = kEmptyDecodeLength + count;
  // Sized up front: growing it by inserts draws a spurious array-bounds
  // warning from some optimising builds.
  whole->reserve(length + kFrameChecksumBytes);
  whole->assign(length, 0);  // source and status 0
  std::vector<uint8_t>& packet = *whole;
  packet[0] = static_cast<uint8_t>(length);
  packet[1] = kOpDecodeData;
  packet[kCodeTypeAt] = code_type;
  std::copy_n(data.begin(), count, packet.begin() + kDataAt);
  std::copy(tail.begin(), tail.end(),
            packet.begin() + static_cast<std::ptrdiff_t>(kDataAt + count));
  const uint16_t checksum = FrameChecksum(packet.data(), length);
  packet.push_back(static_cast<uint8_t>(checksum >> 8));
  packet.push_back(static_cast<uint8_t>(checksum));
}

// Engine-wide faults in the order they win over each other.
struct ReadFault {
  Occurrence EngineFaults::*occurrence;
  DecodeFault fault;
};

constexpr ReadFault kReadFaults[] = {
    {&EngineFaults::decode_invalid_interrupt, DecodeFault::kInvalidInterrupt},
    {&EngineFaults::decode_silent, DecodeFault::kSilent},
    {&EngineFaults::decode_truncated, DecodeFault::kTruncated},
    {&EngineFaults::decode_bad_checksum, DecodeFault::kBadChecksum},
    {&EngineFaults::host_ack_no_cts, DecodeFault::kNoAckCts},
};

}  // namespace

// ---- The reads ----

const Barcode* DecodeMode::NextBarcode(const EngineScenario& scenario, int32_t* index) {
  const std::vector<Barcode>& barcodes = scenario.barcodes;
  if (next_barcode_ >= barcodes.size() && scenario.repeat_barcodes) next_barcode_ = 0;
  if (next_barcode_ >= barcodes.size()) {
    *index = -1;
    return nullptr;
  }
  *index = static_cast<int32_t>(next_barcode_);
  return &barcodes[next_barcode_++];
}

void DecodeMode::SetFaults(const EngineFaults& faults) {
  reads_since_faults_ = 0;
  read_faults_set_ = std::any_of(
      std::begin(kReadFaults), std::end(kReadFaults),
      [&faults](const ReadFault& rule) { return faults.*rule.occurrence != Occurrence::Never(); });
}

DecodeFault DecodeMode::EngineWideFault(const EngineScenario& scenario) {
  const uint32_t read = ++reads_since_faults_;
  for (const ReadFault& rule : kReadFaults) {
    if ((scenario.faults.*rule.occurrence).Hits(read)) return rule.fault;
  }
  return DecodeFault::kNone;
}

void RecordedRead::ShowAs(DecodeRead* shown) const {
  shown->time_ns = time_ns;
  shown->barcode = barcode;
  shown->outcome = outcome;
  shown->fault = fault;
  shown->sent.assign(sent.begin(), sent.begin() + sent_size);
  shown->host_ack = host_ack;
  shown->host_ack_ns = host_ack_ns;
}

std::span<const uint8_t> DecodeMode::Read(const EngineScenario& scenario,
                                          const HeldParameters& held, uint64_t now_ns) {
  ++read_count_;
  awaiting_record_ = reads_.added();
  // A recycled record: every field is set here.
  RecordedRead& read = reads_.Add();
  read.time_ns = now_ns;
  read.outcome = ReadOutcome::kSent;
  read.sent_size = 0;
  read.host_ack = false;
  read.host_ack_ns = 0;
  const Barcode* barcode = NextBarcode(scenario, &read.barcode);
  read.fault = FaultFor(scenario, barcode);

  std::span<const uint8_t> sent;
  if (read.fault == DecodeFault::kInvalidInterrupt) {
    read.outcome = ReadOutcome::kInvalidInterrupt;
    packet_barcode_ = nullptr;
    packet_ =
        Frame(std::vector<uint8_t>(std::begin(kInvalidInterrupt), std::end(kInvalidInterrupt)));
    sent = packet_;
  } else if (read.fault == DecodeFault::kSilent) {
    read.outcome = ReadOutcome::kSilent;
  } else if (barcode == nullptr) {
    read.outcome = ReadOutcome::kNoBarcode;
  } else if (!PacketFor(scenario, held, *barcode)) {
    read.outcome = ReadOutcome::kDisabled;
  } else {
    sent = packet_;
    if (read.fault == DecodeFault::kTruncated) sent = sent.first(sent.size() - kTruncatedBytes);
  }
  std::copy(sent.begin(), sent.end(), read.sent.begin());
  read.sent_size = static_cast<uint16_t>(sent.size());
  if (read.outcome == ReadOutcome::kSent && read.fault == DecodeFault::kBadChecksum) {
    read.sent[sent.size() - 1] = static_cast<uint8_t>(read.sent[sent.size() - 1] + 1);
  }

  // The invalid-interrupt packet wants no acknowledgement.
  awaiting_ack_ = read.outcome == ReadOutcome::kSent;
  withhold_cts_ = awaiting_ack_ && read.fault == DecodeFault::kNoAckCts;
  return {read.sent.data(), read.sent_size};
}

// The barcode's packet made afresh: PacketFor found no packet to reuse.
bool DecodeMode::MakePacket(const EngineScenario& scenario, const HeldParameters& held,
                            const Barcode& barcode) {
  packet_barcode_ = &barcode;
  packet_held_changes_ = held.changes();
  uint8_t code_type = barcode.code_type;
  data_.assign(barcode.data);
  packet_readable_ = !scenario.honour_enables || ReadAsSet(held, &code_type, &data_);
  if (packet_readable_) DecodePacket(code_type, data_, barcode.tail, &packet_);
  return packet_readable_;
}

void DecodeMode::PowerOff() {
  awaiting_ack_ = false;
  withhold_cts_ = false;
}

// ---- The engine's side ----

void ScanEngine::FinishScan() {
  const uint64_t now = wire_.NowNs();
  const bool withheld = decode_.WithholdsCts();
  const std::span<const uint8_t> packet = decode_.Read(scenario_, held_, now);
  // CTS follows the read only where the read changes whether it is withheld.
  if (decode_.WithholdsCts() != withheld) UpdateCts();
  if (packet.empty()) return;
  // Behind any reply still waiting to leave.
  QueueOutgoing(now, std::max(now, next_reply_ns_), false, 0)
      .bytes.assign(packet.begin(), packet.end());
}

void ScanEngine::OnHostAck(Packet) {
  if (decode_.TakeHostAck(wire_.NowNs())) UpdateCts();
}

}  // namespace vyn::engine

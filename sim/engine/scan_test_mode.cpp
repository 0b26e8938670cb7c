/*
 * Builds and paces the reads of scan-test mode. Update decides from the held parameters and the
 * trigger whether the ticker runs; a tick ends in SendNextRead, which hands one packet to the host
 * and returns whether to go on. next_read_ keeps the place across pauses.
 */
#include "scan_test_mode.h"

#include <algorithm>

#include "engine_framing.h"

namespace vyn::engine {

namespace {

constexpr uint8_t kScanTestModeValue = 0x00;
constexpr size_t kCodeTypeBytes = 1;
constexpr size_t kTrailingBytes = 1;

}  // namespace

ScanTestMode::ScanTestMode(ModeHost& host, EngineWire& wire, const ScanTestScenario& scenario)
    : host_(host), scenario_(scenario), ticker_(wire, Tick, this) {}

bool ScanTestMode::Entered(const HeldParameters& held) {
  // A parameter not held is an empty optional, which is unequal to 0, so both must have been set.
  return held.Parameter(kScanTestFormatParameter) == kScanTestModeValue &&
         held.Parameter(kScanTestReadParameter) == kScanTestModeValue;
}

std::vector<uint8_t> ScanTestMode::ReadPacket(const ScanTestRead& read) {
  // Longer data is cut to 249 bytes: with the six others that makes 255, the most packet[0] can
  // hold.
  const size_t data_bytes = std::min(read.data.size(), kLongestScanTestData);
  std::vector<uint8_t> packet(kHeaderBytes + kCodeTypeBytes + data_bytes + kTrailingBytes);
  packet[0] = static_cast<uint8_t>(packet.size());
  packet[1] = kOpScanTestRead;  // source and status 0
  packet[kHeaderBytes] = read.code_type;
  std::copy_n(read.data.begin(), data_bytes, packet.begin() + kHeaderBytes + kCodeTypeBytes);
  packet.back() = read.trailing;
  return packet;
}

void ScanTestMode::Update(const HeldParameters& held, bool scanning) {
  const bool entered = Entered(held);
  // Rewinds on entry only, so a trigger change within the mode keeps the place.
  if (entered && !active_) next_read_ = 0;
  active_ = entered;
  ticker_.Run(active_ && scanning && HasNextRead(), scenario_.interval_ns);
}

bool ScanTestMode::Tick(void* self) { return static_cast<ScanTestMode*>(self)->SendNextRead(); }

bool ScanTestMode::HasNextRead() const {
  return scenario_.reads.empty() || scenario_.repeat || next_read_ < scenario_.reads.size();
}

bool ScanTestMode::SendNextRead() {
  const std::vector<ScanTestRead>& reads = scenario_.reads;
  if (reads.empty()) {
    host_.SendOwnPacket(ReadPacket(ScanTestRead::NoRead()));
  } else {
    host_.SendOwnPacket(ReadPacket(reads[next_read_]));
    // Without repeat the index stays at reads.size(), so HasNextRead stops the ticks before reads
    // is indexed past its end.
    if (++next_read_ == reads.size() && scenario_.repeat) next_read_ = 0;
  }
  ++reads_sent_;
  return HasNextRead();
}

}  // namespace vyn::engine

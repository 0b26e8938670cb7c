#include "serial_line.h"

#include <algorithm>

namespace vyn::sim {

namespace {
constexpr uint64_t kBitsPerByte = 10;
constexpr uint32_t kNoWaitInterval = 0xFFFFFFFF;
}  // namespace

uint64_t SerialLine::ByteTimeNs(uint32_t baud) {
  if (baud == 0) return kNsPerSecond;
  return (kBitsPerByte * kNsPerSecond + baud / 2) / baud;
}

void SerialLine::AttachPeer(SerialPeer* peer) {
  SerialPeer* previous = peer_;
  peer_ = peer;
  if (previous != nullptr && previous != peer) previous->OnDetached();
}

bool SerialLine::Open() {
  if (open_) return false;
  Settle();
  open_ = true;
  receive_.clear();
  SetRts(true);
  return true;
}

void SerialLine::Close() {
  if (!open_) return;
  Settle();
  SetRts(false);
  open_ = false;
  receive_.clear();
}

void SerialLine::SetRecordLimit(size_t limit) {
  wire_.set_limit(limit);
  changes_.set_limit(limit);
}

void SerialLine::ChangeModemLine(ModemLine line, bool on) {
  changes_.Add({clock_.now_ns(), line, on});
  if (probe_ != nullptr) probe_->OnModemLine(line, on, clock_.now_ns());
}

void SerialLine::SetRts(bool on) {
  if (rts_ == on) return;
  rts_ = on;
  ChangeModemLine(ModemLine::kRts, on);
  if (peer_ != nullptr) peer_->OnRts(on);
}

void SerialLine::PeerSetCts(bool on) {
  if (cts_ == on) return;
  cts_ = on;
  ChangeModemLine(ModemLine::kCts, on);
}

uint64_t SerialLine::Transmit(Lane& lane, uint8_t value, uint32_t baud, uint64_t byte_ns,
                              uint64_t free_ns) {
  const uint64_t start = std::max(clock_.now_ns(), free_ns);
  const uint64_t end = start + byte_ns;
  const uint64_t record = wire_.added();
  wire_.Add({start, end, lane.direction, value, baud, false});
  lane.in_flight.push_back({end, clock_.Reserve(), record, baud, value});
  // Bytes to the peer arrive one by one; a run to the port is settled at
  // its end (PeerSend), unless the port looks first.
  if (lane.in_flight.size() == 1 && lane.direction == Direction::kHostToPeer) {
    clock_.ScheduleReserved(end, lane.in_flight.front().sequence, {Lane::OnArrival, &lane});
  }
  if (probe_ != nullptr) probe_->OnWireByte(lane.direction, value, baud, start);
  return end;
}

void SerialLine::Lane::OnArrival(void* context) {
  auto* lane = static_cast<Lane*>(context);
  lane->line->Arrive(*lane);
}

void SerialLine::Arrive(Lane& lane) {
  if (lane.direction == Direction::kPeerToHost) {
    Settle();
    // The rest of the run is settled at its end, unless the port looks first.
    if (!lane.in_flight.empty()) {
      const InFlight& last = lane.in_flight.back();
      clock_.ScheduleReserved(last.end_ns, last.sequence, {Lane::OnArrival, &lane});
    }
    return;
  }
  const InFlight byte = lane.in_flight.front();
  lane.in_flight.pop_front();
  if (!lane.in_flight.empty()) {
    const InFlight& next = lane.in_flight.front();
    clock_.ScheduleReserved(next.end_ns, next.sequence, {Lane::OnArrival, &lane});
  }
  DeliverToPeer(byte);
}

void SerialLine::Settle() {
  RingQueue<InFlight>& in_flight = to_host_.in_flight;
  const uint64_t now = clock_.now_ns();
  while (!in_flight.empty() && in_flight.front().end_ns <= now) {
    DeliverToPort(in_flight.front());
    in_flight.pop_front();
  }
}

uint64_t SerialLine::NextLook(uint32_t wanted, uint64_t deadline, bool has_interval,
                              uint64_t interval_ns, bool after_first_byte) const {
  const RingQueue<InFlight>& in_flight = to_host_.in_flight;
  uint64_t previous = last_arrival_ns_;
  uint32_t coming = 0;
  for (size_t i = 0; i < in_flight.size(); ++i) {
    const InFlight& byte = in_flight[i];
    if (byte.baud != settings_.baud_rate) continue;  // lost, not an arrival
    uint64_t limit = deadline;
    if (has_interval && (after_first_byte || coming > 0)) {
      limit = std::min(limit, previous + interval_ns);
    }
    if (byte.end_ns > limit) return limit;
    previous = byte.end_ns;
    if (++coming == wanted) return byte.end_ns;
  }
  return coming > 0 ? previous : deadline;
}

void SerialLine::DeliverToPeer(const InFlight& byte) {
  if (peer_ == nullptr || peer_baud_ != byte.baud) return;
  MarkDelivered(byte);
  peer_->OnByte(byte.value);
}

void SerialLine::DeliverToPort(const InFlight& byte) {
  if (!open_ || settings_.baud_rate != byte.baud) return;
  if (receive_.size() >= kReceiveBufferBytes) {
    ++dropped_on_overflow_;
    return;
  }
  MarkDelivered(byte);
  receive_.push_back(byte.value);
  last_arrival_ns_ = byte.end_ns;
}

void SerialLine::MarkDelivered(const InFlight& byte) {
  if (WireByte* record = wire_.Find(byte.record)) record->delivered = true;
}

uint32_t SerialLine::Read(uint8_t* buffer, uint32_t count) {
  const platform::SerialTimeouts& t = timeouts_;
  uint32_t got = 0;
  auto take_available = [&] {
    got += static_cast<uint32_t>(receive_.PopFront(buffer + got, count - got));
  };

  // Interval "no wait" with no total time-out: return what is there.
  if (t.read_interval_ms == kNoWaitInterval && t.read_total_multiplier_ms == 0 &&
      t.read_total_constant_ms == 0) {
    clock_.RunDue();
    Settle();
    take_available();
    return got;
  }

  const uint64_t start = clock_.now_ns();
  const uint64_t total_ms =
      static_cast<uint64_t>(t.read_total_multiplier_ms) * count + t.read_total_constant_ms;
  const uint64_t total_deadline = total_ms == 0 ? kForever : start + total_ms * kNsPerMs;
  const bool has_interval = t.read_interval_ms != 0 && t.read_interval_ms != kNoWaitInterval;

  const uint64_t interval_ns = has_interval ? t.read_interval_ms * kNsPerMs : 0;
  clock_.RunDue();
  while (true) {
    Settle();
    take_available();
    if (got == count || !open_) return got;
    uint64_t deadline = total_deadline;
    if (has_interval && got > 0) {
      // The interval counts from the later of the read's start and the last
      // byte's arrival.
      deadline = std::min(deadline, std::max(start, last_arrival_ns_) + interval_ns);
    }
    if (deadline != kForever && clock_.now_ns() >= deadline) return got;
    const uint64_t look = NextLook(count - got, deadline, has_interval, interval_ns, got > 0);
    const bool arrived = clock_.AdvanceUntil(look, [this] {
      Settle();
      return !receive_.empty() || !open_;
    });
    if (!arrived && look == deadline) {
      Settle();
      take_available();
      return got;
    }
  }
}

uint32_t SerialLine::Write(const uint8_t* bytes, uint32_t count) {
  const platform::SerialTimeouts& t = timeouts_;
  const uint64_t total_ms =
      static_cast<uint64_t>(t.write_total_multiplier_ms) * count + t.write_total_constant_ms;
  const uint64_t deadline = total_ms == 0 ? kForever : clock_.now_ns() + total_ms * kNsPerMs;
  const uint64_t byte_ns = ByteTimeNs(settings_.baud_rate);
  uint32_t written = 0;
  for (; written < count; ++written) {
    auto room = [this] { return to_peer_.in_flight.size() < kTransmitBufferBytes; };
    if (!room() && !clock_.AdvanceUntil(deadline, room)) break;
    port_free_ns_ = Transmit(to_peer_, bytes[written], settings_.baud_rate, byte_ns, port_free_ns_);
  }
  return written;
}

void SerialLine::PeerSend(const uint8_t* bytes, size_t count) {
  const bool was_idle = to_host_.in_flight.empty();
  const uint64_t byte_ns = ByteTimeNs(peer_baud_);
  for (size_t i = 0; i < count; ++i) {
    peer_free_ns_ = Transmit(to_host_, bytes[i], peer_baud_, byte_ns, peer_free_ns_);
  }
  // A run already on its way has its event at its end, which moves the
  // event on to the end of what is queued then.
  if (was_idle && !to_host_.in_flight.empty()) {
    const InFlight& last = to_host_.in_flight.back();
    clock_.ScheduleReserved(last.end_ns, last.sequence, {Lane::OnArrival, &to_host_});
  }
}

std::vector<uint8_t> SerialLine::Sent(Direction direction) const {
  std::vector<uint8_t> values;
  for (const WireByte& byte : wire_.entries()) {
    if (byte.direction == direction) values.push_back(byte.value);
  }
  return values;
}

}  // namespace vyn::sim

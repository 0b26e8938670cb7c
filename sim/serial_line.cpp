#include "serial_line.h"

#include <algorithm>

namespace vyn::sim {

namespace {
constexpr uint64_t kBitsPerByte = 10;
constexpr uint32_t kNoWaitInterval = 0xFFFFFFFF;
}  // namespace

// Rounded to the nearest nanosecond: 9600 baud gives 1041667. The result is never zero, even for a
// baud of 0, and ArrivedBy and NextLook rely on that when they divide by it.
uint64_t SerialLine::ByteTimeNs(uint32_t baud) {
  if (baud == 0) return kNsPerSecond;
  return (kBitsPerByte * kNsPerSecond + baud / 2) / baud;
}

// The new peer is in place before the old one is told, so an old peer that calls DetachPeer from
// OnDetached does not free the line again.
void SerialLine::AttachPeer(SerialPeer* peer) {
  SerialPeer* previous = peer_;
  peer_ = peer;
  if (previous != nullptr && previous != peer) previous->OnDetached();
}

bool SerialLine::Open() {
  if (open_) return false;
  // Settled while still closed, so bytes that ended before the opening are lost instead of
  // reaching the new session.
  Settle();
  open_ = true;
  receive_.clear();
  SetRts(true);
  return true;
}

void SerialLine::Close() {
  if (!open_) return;
  // Settled while still open, so bytes that ended before the closing count as delivered, although
  // the buffer is then emptied.
  Settle();
  SetRts(false);
  open_ = false;
  receive_.clear();
}

void SerialLine::SetRecordLimit(size_t limit) {
  // Runs hold only record numbers, so the record must know the oldest byte whose value will still
  // be read on arrival.
  wire_.set_limit(limit, OldestInFlight());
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

// With a first end at 1000, a byte time of 100 and 5 bytes, time 1250 gives 250 / 100 + 1 = 3
// arrived, and any time from 1400 on gives 5.
uint32_t SerialLine::Lane::Run::ArrivedBy(uint64_t now_ns) const {
  if (now_ns < first_end_ns) return 0;
  const uint64_t arrived = (now_ns - first_end_ns) / byte_ns + 1;
  return arrived < count ? static_cast<uint32_t>(arrived) : count;
}

// Time, record number and event place move together, so what remains is a valid run. A run left
// with no bytes must be popped, as its last byte is found from count - 1.
void SerialLine::Lane::Run::DropFront(uint32_t bytes) {
  first_end_ns += bytes * byte_ns;
  first_record += bytes;
  first_sequence += bytes;
  count -= bytes;
}

uint64_t SerialLine::OldestInFlight() const {
  uint64_t oldest = WireRecord::kNothingHeld;
  for (const Lane* lane : {&to_peer_, &to_host_}) {
    if (!lane->runs.empty()) oldest = std::min(oldest, lane->runs.front().first_record);
  }
  return oldest;
}

// With the clock at 500, the line free at 800 and 3 bytes of 100 each, the run starts at 800, its
// first byte ends at 900 and 1100 is returned.
uint64_t SerialLine::Transmit(Lane& lane, const uint8_t* bytes, size_t count, uint32_t baud,
                              uint64_t byte_ns, uint64_t free_ns) {
  const uint64_t start = std::max(clock_.now_ns(), free_ns);
  // The new run is not in its lane yet, so OldestInFlight cannot see it; wire_.added() stands for
  // its first byte.
  const uint64_t record = wire_.Add(lane.direction, baud, start, byte_ns, bytes, count,
                                    std::min(OldestInFlight(), wire_.added()));
  // Each byte takes its place among the clock's events as it is handed over.
  const uint64_t sequence = clock_.Reserve(count);
  lane.runs.push_back(
      {start + byte_ns, byte_ns, record, sequence, baud, static_cast<uint32_t>(count)});
  lane.in_flight += count;
  if (probe_ != nullptr) {
    for (size_t i = 0; i < count; ++i) {
      probe_->OnWireByte(lane.direction, bytes[i], baud, start + i * byte_ns);
    }
  }
  return start + count * byte_ns;
}

void SerialLine::ScheduleRunToPeer() {
  const Lane::Run& next = to_peer_.runs.front();
  clock_.ScheduleReservedSeries(next.first_end_ns, next.first_sequence, next.byte_ns, next.count,
                                {ArriveAtPeer, this});
}

// The event sits at the end of the last run queued now, so one event settles all the runs before
// it.
void SerialLine::ScheduleEndToPort() {
  const Lane::Run& last = to_host_.runs.back();
  clock_.ScheduleReserved(last.last_end_ns(), last.last_sequence(), {ArriveAtPort, this});
}

void SerialLine::ArriveAtPort(void* context) {
  auto* line = static_cast<SerialLine*>(context);
  line->Settle();
  // What was queued behind the run is settled at its own end, unless the
  // port looks first.
  if (!line->to_host_.runs.empty()) line->ScheduleEndToPort();
}

void SerialLine::ArriveAtPeer(void* context) {
  auto* line = static_cast<SerialLine*>(context);
  Lane& lane = line->to_peer_;
  Lane::Run& run = lane.runs.front();
  // Heard by a peer listening at its speed, or lost.
  const bool heard = line->peer_ != nullptr && line->peer_baud_ == run.baud;
  // Taken before DropFront moves the run on to its next byte.
  const uint64_t record = run.first_record;
  --lane.in_flight;
  run.DropFront(1);
  if (run.count == 0) {
    lane.runs.pop_front();
    if (!lane.runs.empty()) line->ScheduleRunToPeer();
  }
  if (!heard) return;
  line->wire_.MarkDelivered(record);
  // Comes last because the peer may use the line from here, and the lane and its next events are
  // already in order.
  line->peer_->OnByte(line->wire_.value(record));
}

void SerialLine::DeliverArrived() {
  RingQueue<Lane::Run>& runs = to_host_.runs;
  const uint64_t now = clock_.now_ns();
  while (!runs.empty()) {
    Lane::Run& run = runs.front();
    const uint32_t arrived = run.ArrivedBy(now);
    // Runs in a lane never overlap, so nothing behind this one can have arrived either.
    if (arrived == 0) return;
    DeliverToPort(run, arrived);
    run.DropFront(arrived);
    if (run.count != 0) return;
    runs.pop_front();
  }
}

// For a run of 8 bytes ending at 1000, 1100 and so on, with no interval and a distant deadline, a
// read wanting 5 looks at 1000 + 4 * 100 = 1400. One wanting 10 looks at 1700, the last byte on
// its way, as more may be queued by then.
uint64_t SerialLine::NextLook(uint32_t wanted, uint64_t deadline, bool has_interval,
                              uint64_t interval_ns, bool after_first_byte,
                              uint64_t interval_from_ns) const {
  const RingQueue<Lane::Run>& runs = to_host_.runs;
  uint64_t previous = interval_from_ns;
  uint32_t coming = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Lane::Run& run = runs[i];
    if (run.baud != settings_.baud_rate) continue;  // lost, not arrivals
    // The gap before its first byte may outlast the interval.
    uint64_t limit = deadline;
    if (has_interval && (after_first_byte || coming > 0)) {
      limit = std::min(limit, previous + interval_ns);
    }
    if (run.first_end_ns > limit) return limit;
    previous = run.first_end_ns;
    if (++coming == wanted) return previous;
    // The rest follow one byte-time apart, each gap as long as the others.
    const uint32_t rest = run.count - 1;
    if (rest == 0) continue;
    if (has_interval && run.byte_ns > interval_ns)
      return std::min(deadline, previous + interval_ns);
    // Cannot wrap: the first byte was found to end no later than the limit, which is at most the
    // deadline.
    const uint64_t in_time = (deadline - previous) / run.byte_ns;
    const uint32_t needed = wanted - coming;
    if (needed <= rest && needed <= in_time) return previous + needed * run.byte_ns;
    if (in_time < rest) return deadline;
    previous += rest * run.byte_ns;
    coming += rest;
  }
  return coming > 0 ? previous : deadline;
}

void SerialLine::DeliverToPort(const Lane::Run& run, uint32_t arrived) {
  uint32_t taken = 0;
  if (open_ && settings_.baud_rate == run.baud) {
    const size_t room =
        receive_.size() < kReceiveBufferBytes ? kReceiveBufferBytes - receive_.size() : 0;
    taken = static_cast<uint32_t>(std::min<size_t>(arrived, room));
    // Only the newest bytes are dropped: with 4090 held and 10 arriving, 6 are taken and 4 counted
    // here. Bytes lost to a closed port or a wrong speed are not counted.
    dropped_on_overflow_ += arrived - taken;
  }
  to_host_.in_flight -= arrived;
  if (taken == 0) return;
  wire_.ForEachValueStretch(run.first_record, taken, [this](const uint8_t* values, size_t length) {
    receive_.PushBack(values, length);
  });
  wire_.MarkDelivered(run.first_record, taken);
  last_arrival_ns_ = run.end_ns(taken - 1);
}

uint32_t SerialLine::Read(uint8_t* buffer, uint32_t count) {
  // Events already due run first so this read sees their effects; Settle then collects bytes of a
  // run whose end event is still to come.
  clock_.RunDue();
  Settle();
  const auto got = static_cast<uint32_t>(receive_.PopFront(buffer, count));
  if (got == count || !open_) return got;
  // Interval "no wait" with no total time-out: return what is there.
  const platform::SerialTimeouts& t = timeouts_;
  if (t.read_interval_ms == kNoWaitInterval && t.read_total_multiplier_ms == 0 &&
      t.read_total_constant_ms == 0) {
    return got;
  }
  return WaitToRead(buffer, count, got);
}

uint32_t SerialLine::WaitToRead(uint8_t* buffer, uint32_t count, uint32_t got) {
  const platform::SerialTimeouts& t = timeouts_;
  const uint64_t start = clock_.now_ns();
  const uint64_t total_ms =
      static_cast<uint64_t>(t.read_total_multiplier_ms) * count + t.read_total_constant_ms;
  const uint64_t total_deadline =
      total_ms == 0 ? kForever : VirtualClock::Later(start, total_ms * kNsPerMs);
  const bool has_interval = t.read_interval_ms != 0 && t.read_interval_ms != kNoWaitInterval;
  const uint64_t interval_ns = has_interval ? t.read_interval_ms * kNsPerMs : 0;
  while (true) {
    // The interval counts from the later of the read's start and the last
    // byte's arrival, for the deadline and the next look alike: bytes that
    // were waiting when the read began arrived before it, and a look in the
    // past would never move time.
    const uint64_t interval_from = std::max(start, last_arrival_ns_);
    uint64_t deadline = total_deadline;
    if (has_interval && got > 0) {
      deadline = std::min(deadline, VirtualClock::Later(interval_from, interval_ns));
    }
    if (deadline != kForever && clock_.now_ns() >= deadline) return got;
    const uint64_t look =
        NextLook(count - got, deadline, has_interval, interval_ns, got > 0, interval_from);
    const bool arrived = clock_.AdvanceUntil(look, [this] {
      Settle();
      return !receive_.empty() || !open_;
    });
    Settle();
    got += static_cast<uint32_t>(receive_.PopFront(buffer + got, count - got));
    if (got == count || !open_ || (!arrived && look == deadline)) return got;
  }
}

uint32_t SerialLine::Write(const uint8_t* bytes, uint32_t count) {
  const platform::SerialTimeouts& t = timeouts_;
  const uint64_t total_ms =
      static_cast<uint64_t>(t.write_total_multiplier_ms) * count + t.write_total_constant_ms;
  const uint64_t deadline =
      total_ms == 0 ? kForever : VirtualClock::Later(clock_.now_ns(), total_ms * kNsPerMs);
  const uint64_t byte_ns = ByteTimeNs(settings_.baud_rate);
  auto room = [this] { return kTransmitBufferBytes - to_peer_.in_flight; };
  uint32_t written = 0;
  while (written < count) {
    if (room() == 0 && !clock_.AdvanceUntil(deadline, [&] { return room() != 0; })) break;
    const auto taken = static_cast<uint32_t>(std::min<size_t>(count - written, room()));
    const bool was_idle = to_peer_.runs.empty();
    port_free_ns_ =
        Transmit(to_peer_, bytes + written, taken, settings_.baud_rate, byte_ns, port_free_ns_);
    if (was_idle) ScheduleRunToPeer();
    written += taken;
  }
  return written;
}

void SerialLine::PeerSend(const uint8_t* bytes, size_t count) {
  // An empty run would make count - 1 wrap in last_end_ns.
  if (count == 0) return;
  const bool was_idle = to_host_.runs.empty();
  peer_free_ns_ =
      Transmit(to_host_, bytes, count, peer_baud_, ByteTimeNs(peer_baud_), peer_free_ns_);
  // A run already on its way has its event at its end, which moves the
  // event on to the end of what is queued then.
  if (was_idle) ScheduleEndToPort();
}

}  // namespace vyn::sim

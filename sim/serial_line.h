// A serial line between the driver's port ("COM3:") and a peer (the scan
// engine model, or a test's scripted peer), in simulated time.
//
// What it models:
// - Bytes travel at the speed of the end that sends them, 10 bits per byte
//   (start bit, 8 data bits, stop bit). Each direction transmits one byte
//   after the other: a byte handed over at time t leaves when the line is
//   free and arrives one byte-time after it started.
// - A byte is received only when the receiving end's speed at the moment its
//   stop bit ends equals the speed it was sent at; otherwise it is lost (and
//   recorded as lost). Bytes reaching a closed port are lost too.
// - RTS is driven by the port, CTS by the peer; changes take effect at once.
//   Opening the port raises RTS, as the port driver's default line control
//   does; closing it drops RTS.
// - Port reads honour the read interval, multiplier and constant time-outs;
//   writes hand bytes to a transmit buffer of kTransmitBufferBytes and honour
//   the write time-out when it is full; the receive buffer holds
//   kReceiveBufferBytes and drops what overflows; purge empties it.
// - No output flow control: CTS gates nothing by itself, the driver's own
//   handshake does.
//
// What crosses the line is recorded with its time, for tests (the recent
// part, or all of it when the record limit is 0), and told as it happens to
// a probe, for traces. The bytes of one write wait in flight as one run,
// their values in the record, so a packet costs one copy of its bytes and no
// allocation. Bytes to the peer arrive one event each, as the peer acts on
// every byte; bytes to the port arrive in runs: they are moved to the receive
// buffer, each as at its own arrival time, whenever the port is used, and at
// the end of each run.
// Not thread-safe on its own: the terminal holds its lock around every use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "recent_records.h"
#include "ring_queue.h"
#include "virtual_clock.h"
#include "wire_record.h"

namespace vyn::sim {

enum class ModemLine : uint8_t { kRts, kCts };

struct LineChange {
  uint64_t time_ns;
  ModemLine line;
  bool on;
};

// The far end's view of the line.
class SerialPeer {
 public:
  virtual ~SerialPeer() = default;
  // A byte arrived at the peer's speed.
  virtual void OnByte(uint8_t value) = 0;
  // The port raised or dropped RTS.
  virtual void OnRts(bool on) = 0;
  // Another peer took the line, or the line was freed: nothing this peer
  // sends reaches the line any more.
  virtual void OnDetached() {}
};

// Watches the line as a logic analyser would.
class LineProbe {
 public:
  virtual ~LineProbe() = default;
  // A byte was handed to the line: it occupies it from `start_ns` (now or
  // later, behind the bytes before it) for one byte-time at `baud`.
  virtual void OnWireByte(Direction direction, uint8_t value, uint32_t baud, uint64_t start_ns) = 0;
  virtual void OnModemLine(ModemLine line, bool on, uint64_t time_ns) = 0;
};

class SerialLine {
 public:
  static constexpr uint32_t kTransmitBufferBytes = 4096;
  static constexpr uint32_t kReceiveBufferBytes = 4096;

  explicit SerialLine(VirtualClock& clock) : clock_(clock) {}
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Time one byte (10 bits) occupies the line at `baud`.
  static uint64_t ByteTimeNs(uint32_t baud);

  // ---- The port end ----
  bool Open();
  void Close();
  bool is_open() const { return open_; }
  const platform::SerialSettings& settings() const { return settings_; }
  void SetSettings(const platform::SerialSettings& settings) {
    Settle();
    settings_ = settings;
  }
  const platform::SerialTimeouts& timeouts() const { return timeouts_; }
  void SetTimeouts(const platform::SerialTimeouts& timeouts) { timeouts_ = timeouts; }
  void PurgeReceive() {
    Settle();
    receive_.clear();
  }
  void SetRts(bool on);
  bool rts() const { return rts_; }
  bool cts() const { return cts_; }
  // Blocks in simulated time as the port's time-outs say; returns the count read.
  uint32_t Read(uint8_t* buffer, uint32_t count);
  // Returns the count handed to the transmit buffer (fewer on a time-out).
  uint32_t Write(const uint8_t* bytes, uint32_t count);
  size_t receive_pending() {
    Settle();
    return receive_.size();
  }

  // ---- The peer end ----
  // Gives the line to `peer` (not owned; nullptr frees it). The peer that had
  // it before is told through OnDetached.
  void AttachPeer(SerialPeer* peer);
  // Frees the line if `peer` has it.
  void DetachPeer(SerialPeer* peer) {
    if (peer_ == peer) AttachPeer(nullptr);
  }
  SerialPeer* peer() const { return peer_; }
  void SetPeerBaud(uint32_t baud) { peer_baud_ = baud; }
  uint32_t peer_baud() const { return peer_baud_; }
  // Queues bytes at the peer's current speed, after what it sent before.
  void PeerSend(const uint8_t* bytes, size_t count);
  void PeerSend(const std::vector<uint8_t>& bytes) { PeerSend(bytes.data(), bytes.size()); }
  void PeerSetCts(bool on);
  // When the peer's last queued byte will have left the line.
  uint64_t peer_transmit_free_ns() const { return peer_free_ns_; }
  // When the port's last queued byte will have left the line.
  uint64_t port_transmit_free_ns() const { return port_free_ns_; }

  // ---- Record ----
  // How many entries each record keeps at least (0: all).
  void SetRecordLimit(size_t limit);
  const std::vector<WireByte>& wire() const { return wire_.bytes(); }
  const std::vector<LineChange>& line_changes() const { return changes_.entries(); }
  // The values sent in one direction, delivered or not, in order.
  std::vector<uint8_t> Sent(Direction direction) const { return wire_.Sent(direction); }
  uint32_t dropped_on_overflow() const { return dropped_on_overflow_; }

  // Not owned; nullptr: none.
  void SetProbe(LineProbe* probe) { probe_ = probe; }

 private:
  // Bytes on their way in one direction: runs sent back to back, oldest
  // first. Their values wait in the wire record, which holds them.
  struct Lane {
    struct Run {
      uint64_t first_end_ns;  // when its first byte's stop bit ends
      uint64_t byte_ns;
      uint64_t first_record;    // its first byte's number in the wire record
      uint64_t first_sequence;  // its first byte's place among the clock's events
      uint32_t baud;
      uint32_t count;

      uint64_t end_ns(uint32_t k) const { return first_end_ns + k * byte_ns; }
      uint64_t last_end_ns() const { return end_ns(count - 1); }
      uint64_t last_sequence() const { return first_sequence + count - 1; }
      // How many of its bytes have arrived by `now_ns`.
      uint32_t ArrivedBy(uint64_t now_ns) const;
      void DropFront(uint32_t bytes);
    };
    RingQueue<Run> runs;
    size_t in_flight;  // bytes in its runs
    Direction direction;
  };

  // The number of the oldest byte still on its way, if any.
  uint64_t OldestInFlight() const;

  // Hands `count` bytes to the line behind what leaves it at `free_ns`;
  // returns when the last will have left.
  uint64_t Transmit(Lane& lane, const uint8_t* bytes, size_t count, uint32_t baud, uint64_t byte_ns,
                    uint64_t free_ns);
  // The arrival events: to the peer, one for each byte of the run in front;
  // to the port, one at the end of what is in flight.
  void ScheduleRunToPeer();
  void ScheduleEndToPort();
  // The arrival events' callbacks (the context is the line).
  static void ArriveAtPeer(void* context);
  static void ArriveAtPort(void* context);
  // Delivers the bytes to the port whose stop bit has ended by now.
  void Settle() {
    if (!to_host_.runs.empty()) DeliverArrived();
  }
  void DeliverArrived();
  // When a read that still wants `wanted` bytes should look again: when the
  // one that completes it arrives, when the gap before a byte outlasts the
  // interval (counted from `interval_from_ns` up to the first byte coming),
  // or at the last byte on its way.
  uint64_t NextLook(uint32_t wanted, uint64_t deadline, bool has_interval, uint64_t interval_ns,
                    bool after_first_byte, uint64_t interval_from_ns) const;
  // The first `arrived` bytes of the run now in front of the port's lane.
  void DeliverToPort(const Lane::Run& run, uint32_t arrived);
  void ChangeModemLine(ModemLine line, bool on);
  // The rest of a read that found `got` of its `count` bytes there.
  uint32_t WaitToRead(uint8_t* buffer, uint32_t count, uint32_t got);

  VirtualClock& clock_;
  SerialPeer* peer_ = nullptr;

  bool open_ = false;
  platform::SerialSettings settings_{};
  platform::SerialTimeouts timeouts_{};
  bool rts_ = false;
  bool cts_ = false;
  uint32_t peer_baud_ = 9600;

  uint64_t port_free_ns_ = 0;
  uint64_t peer_free_ns_ = 0;
  Lane to_peer_{{}, 0, Direction::kHostToPeer};
  Lane to_host_{{}, 0, Direction::kPeerToHost};

  RingQueue<uint8_t> receive_;
  uint64_t last_arrival_ns_ = 0;  // of the last byte put in the receive buffer
  uint32_t dropped_on_overflow_ = 0;

  WireRecord wire_;
  RecentRecords<LineChange> changes_;
  LineProbe* probe_ = nullptr;
};

}  // namespace vyn::sim

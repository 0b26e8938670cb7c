// What crossed the simulated serial line, byte by byte, for tests.
//
// Kept as runs (bytes sent back to back in one direction at one speed) with
// their values and delivered flags in byte rings beside them, so that
// recording a packet costs a copy of its bytes rather than an entry per byte.
// The per-byte view is made when it is looked at, from where it last changed.
// Bounded as the other records are (recent_records.h): the newest twice
// `limit` bytes are kept, or everything with a limit of 0. The values of
// bytes still on their way are held as well, kept or not, so that the line
// needs no copy of its own: the rings grow, once, when more is in flight
// than they hold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recent_records.h"
#include "ring_queue.h"

namespace vyn::sim {

enum class Direction : uint8_t { kHostToPeer, kPeerToHost };

struct WireByte {
  uint64_t start_ns;
  uint64_t end_ns;
  Direction direction;
  uint8_t value;
  uint32_t baud;
  bool delivered;
};

class WireRecord {
 public:
  // For a `hold_from` below: no byte is on its way.
  static constexpr uint64_t kNothingHeld = UINT64_MAX;

  explicit WireRecord(size_t limit = kRecentRecords) { set_limit(limit); }

  // Meant to be set before the first byte; bytes already there are kept as
  // far as the new limit allows, and the values from number `hold_from` on
  // are held.
  void set_limit(size_t limit, uint64_t hold_from = kNothingHeld);
  // Records `count` bytes that occupy the line one after the other from
  // `start_ns`, each for `byte_ns`, none delivered yet. Returns the number of
  // the first (bytes are counted from the first ever recorded). The values
  // from number `hold_from` on (at most the returned number: the new bytes
  // are on their way too) stay stored until the next Add or set_limit says
  // otherwise.
  uint64_t Add(Direction direction, uint32_t baud, uint64_t start_ns, uint64_t byte_ns,
               const uint8_t* values, size_t count, uint64_t hold_from = kNothingHeld);
  // The value of byte `number`, kept or held.
  uint8_t value(uint64_t number) const { return values_[Slot(number)]; }
  // Calls `take(values, length)` for the stretches, at most two, that hold
  // the values of bytes `first` .. `first + count`, kept or held.
  template <typename Take>
  void ForEachValueStretch(uint64_t first, size_t count, const Take& take) const {
    ForEachStretch(first, count,
                   [&](size_t slot, size_t, size_t length) { take(&values_[slot], length); });
  }
  // Marks `count` bytes from number `first` as received, as far as kept.
  void MarkDelivered(uint64_t first, size_t count);
  // The same for one byte.
  void MarkDelivered(uint64_t number) {
    if (added_ - number - 1 >= kept_) return;  // not kept, or not added yet
    delivered_[Slot(number)] = 1;
    if (number < stale_from_) stale_from_ = number;
  }

  uint64_t added() const { return added_; }
  // The kept bytes, oldest first.
  const std::vector<WireByte>& bytes() const;
  // The kept values sent in one direction, in order.
  std::vector<uint8_t> Sent(Direction direction) const;

 private:
  struct Run {
    uint64_t start_ns;
    uint64_t byte_ns;
    uint64_t first;  // the number of its first byte
    uint32_t baud;
    uint32_t count;
    Direction direction;
  };

  uint64_t first_kept() const { return added_ - kept_; }
  // Where byte `number` sits in the byte rings.
  size_t Slot(uint64_t number) const { return static_cast<size_t>(number - base_) & mask_; }
  // Calls `part(slot, offset, length)` for each stretch of the byte rings
  // that bytes `first` .. `first + count` fill, at most two.
  template <typename Part>
  void ForEachStretch(uint64_t first, size_t count, const Part& part) const {
    if (count == 0) return;
    const size_t slot = Slot(first);
    const size_t until_wrap = capacity_ == 0 ? count : std::min(count, capacity_ - slot);
    part(slot, 0, until_wrap);
    if (count > until_wrap) part(0, until_wrap, count - until_wrap);
  }
  void LetGoOfRunsBefore(uint64_t number);
  // Out of line: a record that keeps all grows with each run.
  [[gnu::noinline]] void KeepAll(size_t count);
  // Lays the stored bytes from number `from` on out again in rings that hold
  // at least `needed` bytes (and the limit); drops those before `from`.
  [[gnu::noinline]] void Relayout(uint64_t from, size_t needed);
  void AppendToView(uint64_t from) const;

  size_t most_kept_ = 0;  // bytes; 0: all
  // The byte rings: a power of two at least most_kept_ bytes long, byte n at
  // n & mask_; or, keeping all, vectors that grow, byte n at n - base_.
  size_t capacity_ = 0;
  size_t mask_ = SIZE_MAX;
  uint64_t base_ = 0;
  uint64_t added_ = 0;
  size_t kept_ = 0;
  size_t stored_ = 0;    // the newest bytes whose values are in the rings, kept_ or more
  RingQueue<Run> runs_;  // those with a kept byte, oldest first
  std::vector<uint8_t> values_;
  std::vector<uint8_t> delivered_;

  // The per-byte view: bytes view_first_ .. on; those from stale_from_ on
  // are to be made again.
  mutable std::vector<WireByte> view_;
  mutable uint64_t view_first_ = 0;
  mutable uint64_t stale_from_ = UINT64_MAX;
};

}  // namespace vyn::sim

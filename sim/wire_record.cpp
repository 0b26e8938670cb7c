/*
 * Keeps the bytes sent on the line, numbered in the order they were added, with their values and
 * delivered flags in two parallel arrays and their timing in runs. The arrays are rings when there
 * is a limit and grow without end when there is none. Callers pass hold_from, the oldest number
 * whose byte must stay stored even if the record no longer keeps it. The list that bytes() returns
 * is built on demand and repaired from the first entry that changed.
 */
#include "wire_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vyn::sim {

void WireRecord::set_limit(size_t limit, uint64_t hold_from) {
  // Bounded, so that the rings' size stays a power of two that fits.
  const size_t most_kept = 2 * BoundedRecordLimit(limit);
  // Raising the limit brings nothing back: no more than what is kept now can stay.
  const size_t keep = most_kept == 0 ? kept_ : std::min(kept_, most_kept);
  const uint64_t first = added_ - keep;
  most_kept_ = most_kept;
  kept_ = keep;
  // With 100 added, 64 stored, 20 to keep and hold_from 70, first is 80 and from is max(36, 70) =
  // 70, so 30 bytes move into rings of 32.
  const uint64_t from = std::max<uint64_t>(added_ - stored_, std::min(first, hold_from));
  Relayout(from, static_cast<size_t>(added_ - from));
  LetGoOfRunsBefore(first);
  view_.clear();
  view_first_ = first;
  stale_from_ = UINT64_MAX;
}

// Expects most_kept_ to be new already, while capacity_, mask_ and base_ still describe the old
// layout until the bytes are copied out.
void WireRecord::Relayout(uint64_t from, size_t needed) {
  // The stored bytes in order, then back into rings of the new size.
  const auto count = static_cast<size_t>(added_ - from);
  std::vector<uint8_t> values(count);
  std::vector<uint8_t> delivered(count);
  ForEachStretch(from, count, [&](size_t slot, size_t offset, size_t length) {
    std::memcpy(&values[offset], &values_[slot], length);
    std::memcpy(&delivered[offset], &delivered_[slot], length);
  });
  capacity_ = most_kept_ == 0 ? 0 : std::bit_ceil(std::max(most_kept_, needed));
  mask_ = most_kept_ == 0 ? SIZE_MAX : capacity_ - 1;
  base_ = most_kept_ == 0 ? from : 0;
  stored_ = count;
  values_.assign(most_kept_ == 0 ? count : capacity_, 0);
  delivered_.assign(values_.size(), 0);
  ForEachStretch(from, count, [&](size_t slot, size_t offset, size_t length) {
    std::memcpy(&values_[slot], &values[offset], length);
    std::memcpy(&delivered_[slot], &delivered[offset], length);
  });
}

uint64_t WireRecord::Add(Direction direction, uint32_t baud, uint64_t start_ns, uint64_t byte_ns,
                         const uint8_t* values, size_t count, uint64_t hold_from) {
  const uint64_t first = added_;
  if (count == 0) return first;
  // More on its way than the rings hold: they grow, keeping what is held.
  if (most_kept_ != 0 && hold_from <= first && first + count - hold_from > capacity_) {
    Relayout(std::max<uint64_t>(added_ - stored_, std::min(first_kept(), hold_from)),
             static_cast<size_t>(first + count - hold_from));
  }
  runs_.push_back({start_ns, byte_ns, first, baud, static_cast<uint32_t>(count), direction});
  added_ += count;
  if (most_kept_ == 0) {
    KeepAll(count);
  } else {
    kept_ = std::min(kept_ + count, most_kept_);
    stored_ = std::min(stored_ + count, capacity_);
    LetGoOfRunsBefore(first_kept());
  }
  // Of a run longer than the rings, only its newest bytes are stored.
  const size_t stored = std::min(count, stored_);
  // A run of 100 in rings of 32 skips 68 values; writing them all would go round the rings more
  // than once.
  const size_t skipped = count - stored;
  ForEachStretch(first + skipped, stored, [&](size_t slot, size_t offset, size_t length) {
    std::memcpy(&values_[slot], values + skipped + offset, length);
    // A reused slot still has the flag of the byte it held before.
    std::memset(&delivered_[slot], 0, length);
  });
  return first;
}

void WireRecord::KeepAll(size_t count) {
  kept_ += count;
  values_.resize(static_cast<size_t>(added_ - base_));
  delivered_.resize(values_.size());
  stored_ = values_.size();
}

void WireRecord::MarkDelivered(uint64_t first, size_t count) {
  // Bytes the record no longer keeps, or has not yet been given, are passed over.
  const uint64_t begin = std::max(first, first_kept());
  const uint64_t end = std::min(first + count, added_);
  if (begin >= end) return;
  ForEachStretch(begin, static_cast<size_t>(end - begin), [&](size_t slot, size_t, size_t length) {
    std::memset(&delivered_[slot], 1, length);
  });
  // The minimum, so that several deliveries between two calls of bytes() leave the earliest
  // change.
  stale_from_ = std::min(stale_from_, begin);
}

void WireRecord::LetGoOfRunsBefore(uint64_t number) {
  while (!runs_.empty() && runs_.front().first + runs_.front().count <= number) runs_.pop_front();
}

const std::vector<WireByte>& WireRecord::bytes() const {
  const uint64_t first = first_kept();
  // Unchanged since it was last made: as it is, so that what callers hold of
  // it stays good.
  if (stale_from_ == UINT64_MAX && view_first_ == first && view_first_ + view_.size() == added_) {
    return view_;
  }
  // What is still right: the part of the view the record kept and that has
  // not changed since.
  const uint64_t valid_end =
      std::max(first, std::min<uint64_t>(view_first_ + view_.size(), stale_from_));
  const size_t gone = static_cast<size_t>(
      std::min<uint64_t>(first > view_first_ ? first - view_first_ : 0, view_.size()));
  view_.erase(view_.begin(), view_.begin() + static_cast<std::ptrdiff_t>(gone));
  view_first_ = std::max(view_first_, first);
  view_.resize(static_cast<size_t>(valid_end - view_first_));
  AppendToView(valid_end);
  stale_from_ = UINT64_MAX;
  return view_;
}

void WireRecord::AppendToView(uint64_t from) const {
  if (from >= added_) return;
  size_t i = runs_.size();
  while (i > 0 && runs_[i - 1].first > from) --i;
  // Steps back to the run that contains `from`, which must be a kept byte: its run is then still
  // there.
  for (--i; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    for (uint64_t n = std::max(from, run.first); n < run.first + run.count; ++n) {
      const uint64_t start_ns = run.start_ns + (n - run.first) * run.byte_ns;
      view_.push_back({start_ns, start_ns + run.byte_ns, run.direction, values_[Slot(n)], run.baud,
                       delivered_[Slot(n)] != 0});
    }
  }
}

std::vector<uint8_t> WireRecord::Sent(Direction direction) const {
  std::vector<uint8_t> values;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    if (run.direction != direction) continue;
    // The oldest run may be partly let go, so reading starts at the first byte kept.
    for (uint64_t n = std::max(first_kept(), run.first); n < run.first + run.count; ++n) {
      values.push_back(values_[Slot(n)]);
    }
  }
  return values;
}

}  // namespace vyn::sim

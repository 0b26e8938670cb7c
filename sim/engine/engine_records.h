// A record of what the engine did, newest last, kept like sim::RecentRecords
// (bounded by default: past twice its limit the oldest `limit` entries are
// let go; a limit of 0 keeps everything) but written in place into entries of
// a fixed size, so that once the record has filled, adding one neither
// allocates nor moves a buffer. Callers look at the entries in their own
// form (`Shown`, with buffers of its own), made from the fixed ones when
// looked at after a change: what was already shown is not made again.
//
// `Fixed` provides `void ShowAs(Shown* shown) const`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/recent_records.h"

namespace vyn::engine {

template <typename Fixed, typename Shown>
class FixedRecords {
 public:
  explicit FixedRecords(size_t limit = sim::kRecentRecords) : limit_(limit), ring_(2 * limit) {}

  // A new entry, newest last, for the caller to fill in whole: it holds
  // what an entry let go of held.
  Fixed& Add() {
    if (ring_ != 0 && kept_ == ring_) {
      dropped_ += limit_;
      kept_ -= limit_;
    }
    ++kept_;
    if (next_slot_ == slots_.size()) slots_.emplace_back();
    Fixed& entry = slots_[next_slot_];
    next_slot_ = next_slot_ + 1 == ring_ ? 0 : next_slot_ + 1;
    return entry;
  }
  // The entry with this number (counted from the first ever added), if kept,
  // for the caller to change.
  Fixed* Find(uint64_t number) {
    if (number < dropped_ || number >= added()) return nullptr;
    if (number < changed_from_) changed_from_ = number;
    return &slots_[Slot(number)];
  }
  uint64_t added() const { return dropped_ + kept_; }
  uint64_t dropped() const { return dropped_; }

  // Oldest first.
  const std::vector<Shown>& entries() const {
    if (shown_first_ != dropped_ || shown_.size() != kept_ || changed_from_ < added()) Show();
    return shown_;
  }

 private:
  size_t Slot(uint64_t number) const {
    return static_cast<size_t>(ring_ == 0 ? number : number % ring_);
  }

  void Show() const {
    // What the record let go of goes from the front.
    const uint64_t gone = std::min<uint64_t>(dropped_ - shown_first_, shown_.size());
    shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(gone));
    shown_first_ = dropped_;
    // Entries changed since they were shown, and the new ones.
    uint64_t from = std::min<uint64_t>(changed_from_, shown_first_ + shown_.size());
    if (from < dropped_) from = dropped_;
    shown_.resize(kept_);
    for (uint64_t number = from; number < added(); ++number) {
      slots_[Slot(number)].ShowAs(&shown_[static_cast<size_t>(number - dropped_)]);
    }
    changed_from_ = kNothingChanged;
  }

  static constexpr uint64_t kNothingChanged = UINT64_MAX;

  size_t limit_;
  size_t ring_;  // twice the limit; 0 while the record keeps everything
  uint64_t dropped_ = 0;
  size_t kept_ = 0;
  // A ring of twice the limit once it has filled; entry n in slot n mod 2 x limit.
  std::vector<Fixed> slots_;
  size_t next_slot_ = 0;

  mutable std::vector<Shown> shown_;
  mutable uint64_t shown_first_ = 0;  // the number of shown_[0]
  mutable uint64_t changed_from_ = kNothingChanged;
};

}  // namespace vyn::engine

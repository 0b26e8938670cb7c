// What a simulated device did, newest last, for tests and people. Bounded by
// default, so that a caller that runs for days does not grow: past twice its
// limit old entries are let go (so at least `limit` recent entries are always
// there). A limit of 0 keeps everything, as tests that inspect a whole run
// ask for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace vyn::sim {

// How many entries each record keeps at least, unless told otherwise.
inline constexpr size_t kRecentRecords = 1024;
// The largest limit a record takes: a ring of twice as many entries, sized
// in advance for the wire's bytes, stays a few megabytes.
inline constexpr size_t kLargestRecordLimit = size_t{1} << 20;

// `limit` within what a record takes (0 still keeps everything).
inline size_t BoundedRecordLimit(size_t limit) { return std::min(limit, kLargestRecordLimit); }

template <typename T>
class RecentRecords {
 public:
  explicit RecentRecords(size_t limit = kRecentRecords)
      : limit_(limit), most_kept_(MostKept(limit)) {}

  // Meant to be set before the first entry; entries already there are kept
  // as far as the new limit allows.
  void set_limit(size_t limit) {
    most_kept_ = MostKept(limit);
    if constexpr (kPlain) {
      Linearize();
      limit_ = limit;
      if (limit_ != 0 && ring_.size() > 2 * limit_) {
        const size_t excess = ring_.size() - 2 * limit_;
        ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(excess));
        kept_ = ring_.size();
        dropped_ += excess;
      }
    } else {
      limit_ = limit;
    }
  }
  void Add(T entry) {
    if constexpr (kPlain) {
      AddPlain(entry);
    } else {
      AddSlot() = std::move(entry);
    }
  }
  // A new entry, newest last, for the caller to fill in: once the record
  // has let old entries go it is one of those, so that the buffers inside
  // it are used again rather than allocated.
  T& AddSlot() {
    static_assert(!kPlain, "plain entries are added whole");
    Trim();
    if (spare_.empty()) {
      entries_.emplace_back();
    } else {
      entries_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    return entries_.back();
  }
  // The entry with this number (counted from the first ever added), if kept.
  T* Find(uint64_t number) {
    if constexpr (kPlain) {
      if (number < dropped_ || number - dropped_ >= kept_) return nullptr;
      view_stale_ = true;  // the caller may change it
      // Below kept_ by now, so it fits size_t on a 32-bit build too.
      return &ring_[RingIndex(static_cast<size_t>(number - dropped_))];
    } else {
      if (number < dropped_ || number - dropped_ >= entries_.size()) return nullptr;
      return &entries_[static_cast<size_t>(number - dropped_)];
    }
  }
  uint64_t added() const { return dropped_ + size(); }
  uint64_t dropped() const { return dropped_; }
  // Oldest first. For plain entries the vector is made from the ring when
  // looked at after a change.
  const std::vector<T>& entries() const {
    if constexpr (kPlain) {
      if (head_ == 0) return ring_;
      if (view_stale_) {
        view_.assign(ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
        view_.insert(view_.end(), ring_.begin(),
                     ring_.begin() + static_cast<std::ptrdiff_t>(head_));
        view_stale_ = false;
      }
      return view_;
    } else {
      return entries_;
    }
  }
  void clear() {
    dropped_ += size();
    entries_.clear();
    ring_.clear();
    kept_ = 0;
    head_ = 0;
    view_stale_ = true;
  }

 private:
  // Entries without buffers of their own are not worth keeping for reuse:
  // they are written over in place.
  static constexpr bool kPlain = std::is_trivially_copyable_v<T>;

  size_t size() const { return kPlain ? kept_ : entries_.size(); }

  // Plain entries of a bounded record wait in a ring of twice the limit,
  // the oldest at head_, so that adding one never moves the others.
  void AddPlain(const T& entry) {
    view_stale_ = true;
    if (kept_ < most_kept_) {
      AddGrowing(entry);
      return;
    }
    ring_[head_] = entry;
    head_ = head_ + 1 == kept_ ? 0 : head_ + 1;
    ++dropped_;
  }
  // Out of line: only a record still filling up grows, and the growing
  // would otherwise weigh on every entry added to a full one.
  [[gnu::noinline]] void AddGrowing(const T& entry) {
    ring_.push_back(entry);
    ++kept_;
  }
  size_t RingIndex(size_t offset) const {
    const size_t i = head_ + offset;
    return i < kept_ ? i : i - kept_;
  }
  // Puts the ring in order, the oldest first.
  void Linearize() {
    if (head_ == 0) return;
    std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
    head_ = 0;
    view_stale_ = true;
  }

  void Trim() {
    if (limit_ == 0 || entries_.size() < 2 * limit_) return;
    spare_.clear();
    for (size_t i = 0; i < limit_; ++i) spare_.push_back(std::move(entries_[i]));
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(limit_));
    dropped_ += limit_;
  }

  // How many plain entries the ring holds at most.
  static size_t MostKept(size_t limit) { return limit == 0 ? SIZE_MAX : 2 * limit; }

  size_t limit_;
  size_t most_kept_;
  uint64_t dropped_ = 0;
  // Entries with buffers, oldest first, and those let go for reuse.
  std::vector<T> spare_;
  std::vector<T> entries_;
  // Plain entries: the ring and the ordered copy callers see once it wraps.
  std::vector<T> ring_;
  size_t kept_ = 0;  // ring_.size(), without its division
  size_t head_ = 0;
  mutable std::vector<T> view_;
  mutable bool view_stale_ = true;
};

}  // namespace vyn::sim

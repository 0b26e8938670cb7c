// What a simulated device did, newest last, for tests and people. Bounded by
// default, so that a caller that runs for days does not grow: past its limit
// the oldest half is let go (so at least `limit` recent entries are always
// there). A limit of 0 keeps everything, as tests that inspect a whole run
// ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace vyn::sim {

// How many entries each record keeps at least, unless told otherwise.
inline constexpr size_t kRecentRecords = 1024;

template <typename T>
class RecentRecords {
 public:
  explicit RecentRecords(size_t limit = kRecentRecords) : limit_(limit) {}

  void set_limit(size_t limit) { limit_ = limit; }
  void Add(T entry) {
    if constexpr (kPlain) {
      Trim();
      entries_.push_back(entry);
    } else {
      AddSlot() = std::move(entry);
    }
  }
  // A new entry, newest last, for the caller to fill in: once the record
  // has let old entries go it is one of those, so that the buffers inside
  // it are used again rather than allocated.
  T& AddSlot() {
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
    if (number < dropped_ || number - dropped_ >= entries_.size()) return nullptr;
    // Below entries_.size() by now, so it fits size_t on a 32-bit build too.
    return &entries_[static_cast<size_t>(number - dropped_)];
  }
  uint64_t added() const { return dropped_ + entries_.size(); }
  uint64_t dropped() const { return dropped_; }
  const std::vector<T>& entries() const { return entries_; }
  void clear() {
    dropped_ += entries_.size();
    entries_.clear();
  }

 private:
  // Entries without buffers of their own are not worth keeping for reuse.
  static constexpr bool kPlain = std::is_trivially_copyable_v<T>;

  void Trim() {
    if (limit_ == 0 || entries_.size() < 2 * limit_) return;
    spare_.clear();
    if constexpr (!kPlain) {
      for (size_t i = 0; i < limit_; ++i) spare_.push_back(std::move(entries_[i]));
    }
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(limit_));
    dropped_ += limit_;
  }

  size_t limit_;
  std::vector<T> spare_;  // entries let go, whose buffers AddSlot reuses
  uint64_t dropped_ = 0;
  std::vector<T> entries_;
};

}  // namespace vyn::sim

// A first-in first-out queue in one growing buffer that it keeps: once it has
// held its largest load, pushing and popping never allocate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vyn::sim {

template <typename T>
class RingQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& front() { return slots_[head_]; }
  const T& front() const { return slots_[head_]; }
  T& back() { return slots_[Index(size_ - 1)]; }
  const T& operator[](size_t i) const { return slots_[Index(i)]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow();
    slots_[Index(size_)] = value;
    ++size_;
  }
  void pop_front() {
    head_ = Index(1);
    --size_;
  }
  void clear() { head_ = size_ = 0; }
  // Moves up to `count` of the oldest into `out`, in order; returns how many.
  size_t PopFront(T* out, size_t count) {
    const size_t taken = count < size_ ? count : size_;
    const size_t first = std::min(taken, capacity_ - head_);
    std::copy_n(slots_.begin() + static_cast<std::ptrdiff_t>(head_), first, out);
    std::copy_n(slots_.begin(), taken - first, out + first);
    head_ = Index(taken);
    size_ -= taken;
    return taken;
  }

 private:
  size_t Index(size_t offset) const {
    const size_t i = head_ + offset;
    return i < capacity_ ? i : i - capacity_;
  }
  void Grow() {
    std::vector<T> bigger(slots_.empty() ? 64 : slots_.size() * 2);
    for (size_t i = 0; i < size_; ++i) bigger[i] = slots_[Index(i)];
    slots_.swap(bigger);
    capacity_ = slots_.size();
    head_ = 0;
  }

  std::vector<T> slots_;
  size_t capacity_ = 0;  // slots_.size(), without its division
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace vyn::sim

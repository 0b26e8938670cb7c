// A first-in first-out queue in one growing buffer that it keeps: once it has
// held its largest load, pushing and popping never allocate. The buffer is a
// power of two long, so that a place in it is found with a mask.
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
  const T& back() const { return slots_[Index(size_ - 1)]; }
  T& operator[](size_t i) { return slots_[Index(i)]; }
  const T& operator[](size_t i) const { return slots_[Index(i)]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(size_ + 1);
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
    std::copy_n(slots_.data() + head_, first, out);
    if (taken > first) std::copy_n(slots_.data(), taken - first, out + first);
    DropFront(taken);
    return taken;
  }
  // Lets the `count` oldest go (count <= size()).
  void DropFront(size_t count) {
    head_ = Index(count);
    size_ -= count;
  }
  // Appends `count` values, in order.
  void PushBack(const T* values, size_t count) {
    if (size_ + count > capacity_) Grow(size_ + count);
    const size_t tail = Index(size_);
    const size_t first = std::min(count, capacity_ - tail);
    std::copy_n(values, first, slots_.data() + tail);
    if (count > first) std::copy_n(values + first, count - first, slots_.data());
    size_ += count;
  }

 private:
  size_t Index(size_t offset) const { return (head_ + offset) & (capacity_ - 1); }
  // Out of line: it runs only until the queue has held its largest load.
  [[gnu::noinline]] void Grow(size_t needed) {
    size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
    while (capacity < needed) capacity *= 2;
    std::vector<T> bigger(capacity);
    for (size_t i = 0; i < size_; ++i) bigger[i] = slots_[Index(i)];
    slots_.swap(bigger);
    capacity_ = slots_.size();
    head_ = 0;
  }

  std::vector<T> slots_;
  size_t capacity_ = 0;  // slots_.size(), 0 or a power of two
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace vyn::sim

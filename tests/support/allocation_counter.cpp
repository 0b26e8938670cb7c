/*
 * Replaces the global operator new and delete, so that while at least one AllocationCounter lives,
 * each allocation through these forms is counted: for the simulator when SimulatorScope is active,
 * for the driver otherwise. The totals are atomics shared by the whole process, and making a
 * counter sets them back to zero.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/simulator_scope.h"

namespace vyn::test {

namespace {

std::atomic<int> g_counters{0};
std::atomic<uint64_t> g_driver{0};
std::atomic<uint64_t> g_simulator{0};

void Count() {
  if (g_counters.load(std::memory_order_relaxed) == 0) return;
  (sim::SimulatorScope::active() ? g_simulator : g_driver).fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
  Count();
  // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Count();
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 * 16 =
  // 32.
  if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocationCounter::AllocationCounter() {
  g_driver = 0;
  g_simulator = 0;
  ++g_counters;
}

AllocationCounter::~AllocationCounter() { --g_counters; }

uint64_t AllocationCounter::driver() const { return g_driver; }
uint64_t AllocationCounter::simulator() const { return g_simulator; }

}  // namespace vyn::test

void* operator new(std::size_t size) { return vyn::test::Allocate(size); }
void* operator new[](std::size_t size) { return vyn::test::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return vyn::test::AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return vyn::test::AllocateAligned(size, a);
}
// Memory from malloc and from aligned_alloc is both released by free, so one body serves every
// form of delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// Counts heap allocations made through operator new while a counter is
// alive, split by where they happen: inside a call into the simulated
// terminal (the simulator's own) or anywhere else (the driver's, and on the
// host backend the backend's). The replacement operators live in
// allocation_counter.cpp; linking that file into a program turns them on.
#pragma once

#include <cstdint>

namespace vyn::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Since this counter started, on every thread.
  uint64_t driver() const;
  uint64_t simulator() const;
};

}  // namespace vyn::test

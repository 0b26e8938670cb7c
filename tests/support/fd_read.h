// Reading what a real-time peer wrote to a file descriptor (a pseudo-
// terminal end), with a deadline, for the tests that run in real time.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace vyn::test {

// Waits, at most `timeout`, until `count` bytes came on the non-blocking
// descriptor, and returns those that did.
inline std::vector<uint8_t> ReadWithDeadline(int fd, size_t count,
                                             std::chrono::milliseconds timeout) {
  std::vector<uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (got.size() < count) {
    uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
  }
  return got;
}

}  // namespace vyn::test

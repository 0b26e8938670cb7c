// What a desktop backend's register accesses refuse, shared by the host's
// and the Win32 backend's tests: an access not aligned to its width, or one
// that does not lie wholly inside the window (across its end, or so far out
// that offset + width wraps round). Each reads 0 and changes no byte of the
// window; the last halfword inside it is still written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace vyn::test {

// `window` maps `size` bytes, which may be fewer than the window has, so
// that an aligned word can cross the end of what was mapped.
inline void ExpectRefusedAccessesChangeNothing(platform::IoSpace& io, void* window, uint32_t size) {
  ASSERT_EQ(size % 4, 2u) << "an aligned word must be able to cross the end";
  enum class Access { kRead32, kWrite32, kWrite16 };
  struct Case {
    const char* what;
    Access access;
    uint32_t offset;
  };
  const Case kCases[] = {
      {"unaligned word read", Access::kRead32, 2},
      {"unaligned word write", Access::kWrite32, 6},
      {"unaligned halfword write", Access::kWrite16, 9},
      {"word read across the end", Access::kRead32, size - 2},
      {"word write across the end", Access::kWrite32, size - 2},
      {"halfword write past the end", Access::kWrite16, size},
      {"word read wrapping round", Access::kRead32, 0xFFFFFFFC},
      {"word write wrapping round", Access::kWrite32, 0xFFFFFFFC},
      {"halfword write wrapping round", Access::kWrite16, 0xFFFFFFFE},
  };
  auto* bytes = static_cast<uint8_t*>(window);
  std::memset(bytes, 0xA5, size);
  const std::vector<uint8_t> before(bytes, bytes + size);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    switch (c.access) {
      case Access::kRead32:
        EXPECT_EQ(io.Read32(window, c.offset), 0u);
        break;
      case Access::kWrite32:
        io.Write32(window, c.offset, 0x12345678);
        break;
      case Access::kWrite16:
        io.Write16(window, c.offset, 0x1234);
        break;
    }
    EXPECT_EQ(std::memcmp(bytes, before.data(), size), 0) << "the window changed";
  }
  io.Write16(window, size - 2, 0x1234);
  uint16_t last = 0;
  std::memcpy(&last, bytes + size - 2, sizeof last);
  EXPECT_EQ(last, 0x1234) << "the last halfword inside is written";
}

}  // namespace vyn::test

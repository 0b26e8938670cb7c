// What every harness checks beyond "no crash": a broken promise is printed
// and aborts, so that libFuzzer keeps the input that showed it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "VynHw.h"
#include "decode/symbology.h"

namespace vyn::fuzz {

[[noreturn]] inline void Broken(const char* what, const char* file, int line, long long value) {
  std::fprintf(stderr, "%s:%d: broken promise: %s (value %lld)\n", file, line, what, value);
  std::abort();
}

#define FUZZ_CHECK(condition, value)                                                      \
  do {                                                                                    \
    if (!(condition))                                                                     \
      ::vyn::fuzz::Broken(#condition, __FILE__, __LINE__, static_cast<long long>(value)); \
  } while (0)

// A result is one of those its export documents.
#define FUZZ_RESULT(result, ...)                                                                 \
  do {                                                                                           \
    const int32_t fuzz_result_ = (result);                                                       \
    if (!::vyn::fuzz::OneOf(fuzz_result_, {__VA_ARGS__}))                                        \
      ::vyn::fuzz::Broken(#result " is one of " #__VA_ARGS__, __FILE__, __LINE__, fuzz_result_); \
  } while (0)

inline bool OneOf(int32_t value, std::initializer_list<int32_t> allowed) {
  for (const int32_t a : allowed) {
    if (a == value) return true;
  }
  return false;
}

// A caller symbology code: none or a base code; one add-on flag only on a
// UPC/EAN code.
inline bool IsSymbologyCode(uint32_t code) {
  const uint32_t flags = code & static_cast<uint32_t>(LscAddon5Flag | LscAddon2Flag);
  const uint32_t base = code & ~flags;
  if (flags == 0) return base <= kSymbologySlot14 || base == kSymbologyCode128Other;
  const bool upc_ean =
      (base >= kSymbologyUpcEanFirst && base <= kSymbologyUpcEanLast) || base == kSymbologyUpcEan7;
  return upc_ean && flags != static_cast<uint32_t>(LscAddon5Flag | LscAddon2Flag);
}

// True when a zero byte ends the text within `size` bytes.
inline bool IsTerminated(const char* text, size_t size) {
  return std::memchr(text, 0, size) != nullptr;
}

// An output buffer of exactly the size its export states, on the heap so
// that the address sanitizer sees a byte written past it.
template <typename T>
class Exact {
 public:
  explicit Exact(size_t count = 1, uint8_t fill = 0xEE)
      : count_(count), bytes_(new uint8_t[count * sizeof(T)]) {
    std::memset(bytes_, fill, count * sizeof(T));
  }
  ~Exact() { delete[] bytes_; }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;

  T* get() { return reinterpret_cast<T*>(bytes_); }
  uint8_t* bytes() { return bytes_; }
  size_t size_bytes() const { return count_ * sizeof(T); }

 private:
  size_t count_;
  uint8_t* bytes_;
};

}  // namespace vyn::fuzz

namespace vyn::fuzz {

// Every error of a text reader names a line of the text: "PREFIX N: ...".
inline void CheckErrorsNameLines(const std::vector<std::string>& errors, std::string_view prefix,
                                 std::string_view text) {
  size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  for (const std::string& error : errors) {
    FUZZ_CHECK(error.compare(0, prefix.size(), prefix) == 0, error.size());
    const size_t colon = error.find(':', prefix.size());
    FUZZ_CHECK(colon != std::string::npos && colon > prefix.size(), error.size());
    const unsigned long line = std::strtoul(error.c_str() + prefix.size(), nullptr, 10);
    FUZZ_CHECK(line >= 1 && line <= lines, line);
  }
}

}  // namespace vyn::fuzz

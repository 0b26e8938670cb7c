/*
 * Hands out handles counting up from 0x3000 and records the requests sent through open ones; a
 * request or a close on any other handle returns false and changes nothing.
 */
#include "control_driver.h"

#include <algorithm>
#include <cstring>

namespace vyn::sim {

platform::Handle ControlDriver::Open(const char* name) {
  if (!present_ || std::string(name) != kControlDriverName) return platform::kInvalidHandle;
  ++opens_;
  open_.push_back(next_handle_);
  return next_handle_++;
}

bool ControlDriver::IoControl(platform::Handle device, uint64_t now_ns, uint32_t code,
                              const void* input, uint32_t input_bytes) {
  if (std::find(open_.begin(), open_.end(), device) == open_.end()) return false;
  ControlRequest request{now_ns, code, {}, input_bytes};
  // Only whole words are kept: 10 input bytes give two words, while input_bytes still says 10. A
  // null input gives zeros.
  request.input_words.resize(input_bytes / 4);
  if (input != nullptr && !request.input_words.empty()) {
    std::memcpy(request.input_words.data(), input, request.input_words.size() * 4);
  }
  requests_.Add(std::move(request));
  return true;
}

bool ControlDriver::Close(platform::Handle device) {
  auto it = std::find(open_.begin(), open_.end(), device);
  if (it == open_.end()) return false;
  open_.erase(it);
  return true;
}

}  // namespace vyn::sim

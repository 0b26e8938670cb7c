// The board control driver "QDX1:" that sounds the buzzer and switches the
// LEDs and the vibrator. It records every request it is sent; it can be
// absent, in which case opening it fails. Not thread-safe on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "recent_records.h"

namespace vyn::sim {

inline constexpr const char* kControlDriverName = "QDX1:";

struct ControlRequest {
  uint64_t time_ns;
  uint32_t code;
  std::vector<uint32_t> input_words;  // the input record, as 32-bit words
  uint32_t input_bytes;
};

class ControlDriver {
 public:
  void SetPresent(bool present) { present_ = present; }
  bool present() const { return present_; }

  platform::Handle Open(const char* name);
  bool IoControl(platform::Handle device, uint64_t now_ns, uint32_t code, const void* input,
                 uint32_t input_bytes);
  bool Close(platform::Handle device);

  // At least this many recent requests are kept (0: all).
  void SetRecordLimit(size_t limit) { requests_.set_limit(limit); }
  const std::vector<ControlRequest>& requests() const { return requests_.entries(); }
  uint32_t opens() const { return opens_; }
  size_t open_handles() const { return open_.size(); }

 private:
  bool present_ = true;
  std::vector<platform::Handle> open_;
  platform::Handle next_handle_ = 0x3000;
  uint32_t opens_ = 0;
  RecentRecords<ControlRequest> requests_;
};

}  // namespace vyn::sim

// One export call as the driver tells the platform, for a session recording:
// its start with the arguments, or its return with the result and the
// outputs that are small. The values point into the caller's memory and are
// read during os::RecordCall only; nothing is kept.
#pragma once

#include <cstdint>

namespace vyn::platform {

enum class CallValueKind : uint8_t {
  kInteger,
  kText,      // char, zero-terminated within `size`
  kWideText,  // 16-bit units, zero-terminated within `size` of them
  kBytes,     // `size` bytes, written in hexadecimal
  kByteText,  // `size` bytes, written as text (a barcode's data)
};

struct CallValue {
  const char* name;
  CallValueKind kind;
  int64_t integer;   // kInteger
  const void* data;  // the others; nullptr: the value is left out
  uint32_t size;
};

enum class CallPhase : uint8_t { kBegin, kReturn };

struct CallRecord {
  const char* name;  // the export's
  CallPhase phase;
  int32_t result;  // kReturn
  const CallValue* values;
  uint32_t value_count;
};

}  // namespace vyn::platform

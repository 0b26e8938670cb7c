// How an export tells a session recording of a call: its begin with the
// arguments, its return with the result and the outputs that are small, as
// named values (platform/call_record.h). While no one listens a record
// costs the check in os::RecordCall.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/call_record.h"
#include "platform/os.h"

namespace vyn {

using platform::CallValue;
using platform::CallValueKind;

constexpr CallValue Number(const char* name, int64_t value) {
  return {name, CallValueKind::kInteger, value, nullptr, 0};
}
// Left out when `data` is nullptr.
constexpr CallValue Bytes(const char* name, const void* data, uint32_t size) {
  return {name, CallValueKind::kBytes, 0, data, size};
}
constexpr CallValue ByteText(const char* name, const void* data, uint32_t size) {
  return {name, CallValueKind::kByteText, 0, data, size};
}
constexpr CallValue Text(const char* name, const char* text, uint32_t most) {
  return {name, CallValueKind::kText, 0, text, most};
}
constexpr CallValue WideText(const char* name, const uint16_t* text, uint32_t most) {
  return {name, CallValueKind::kWideText, 0, text, most};
}

inline void RecordBegin(const char* name, std::initializer_list<CallValue> arguments = {}) {
  os::RecordCall({name, platform::CallPhase::kBegin, 0, arguments.begin(),
                  static_cast<uint32_t>(arguments.size())});
}

inline int32_t RecordReturn(const char* name, int32_t result,
                            std::initializer_list<CallValue> outputs = {}) {
  os::RecordCall({name, platform::CallPhase::kReturn, result, outputs.begin(),
                  static_cast<uint32_t>(outputs.size())});
  return result;
}

}  // namespace vyn

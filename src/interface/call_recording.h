// How an export tells a session recording of a call: its begin with the
// arguments, its return with the result and the outputs that are small, as
// named values (platform/call_record.h).
#pragma once

#include <array>
#include <cstdint>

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

// The values are put together only once a listener is known to be there:
// while none listens a record costs the look at os::CallsListened.
template <typename... Values>
void RecordPhase(const char* name, platform::CallPhase phase, int32_t result, Values... values) {
  if (!os::CallsListened()) return;
  const std::array<CallValue, sizeof...(Values)> list = {values...};
  os::RecordCall({name, phase, result, list.data(), static_cast<uint32_t>(list.size())});
}

template <typename... Values>
void RecordBegin(const char* name, Values... arguments) {
  RecordPhase(name, platform::CallPhase::kBegin, 0, arguments...);
}

template <typename... Values>
int32_t RecordReturn(const char* name, int32_t result, Values... outputs) {
  RecordPhase(name, platform::CallPhase::kReturn, result, outputs...);
  return result;
}

}  // namespace vyn

// Names for the event codes the driver writes and for the sub-codes
// (argument 2) of the codes that carry one, so that every reader of the ring
// (the vynhw tool, the tests, people) calls a record by the same name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/event_codes.h"

namespace vyn {

struct EventSubCodeName {
  uint32_t sub;
  const char* meaning;
};

struct EventCodeName {
  uint32_t code;
  const char* name;              // short and stable: "power-on-begin"
  const char* meaning;           // a phrase for people
  const EventSubCodeName* subs;  // nullptr: argument 2 is no sub-code
  size_t sub_count;
};

// The entry of a code the driver writes, or nullptr for a caller's own code.
const EventCodeName* FindEventCode(uint32_t code);

// The meaning of `sub` for `code`, or nullptr when the code has no sub-codes
// or does not know that one.
const char* EventSubCodeMeaning(uint32_t code, uint32_t sub);

// Every code the driver writes, in ascending order.
const EventCodeName* EventCodeNames(size_t* count);

// A record of this code and sub-code is followed by one more record of the
// same code whose arguments 2 to 7 are the first bytes of the rejected reply,
// not a sub-code.
inline constexpr uint32_t kReplyBytesFollowCode = kEventUploadStep;
inline constexpr uint32_t kReplyBytesFollowSub = kUploadUnexpectedAck;
inline constexpr uint32_t kReplyBytesPerRecord = 6;

}  // namespace vyn

// The listeners a desktop backend hands its posted window messages to, in
// this process and on the posting thread (the vynhw tool's progress bar, a
// test). At most kMaxMessageListeners at a time. Thread-safe; a listener may
// add or remove listeners while it is called.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace vyn::platform {

inline constexpr size_t kMaxMessageListeners = 8;

class MessageListeners {
 public:
  // An id for Remove, or 0 when the list is full or the listener empty.
  int Add(MessageListener listener);
  void Remove(int id);
  void Deliver(const WindowMessage& message);

 private:
  std::mutex mutex_;
  std::map<int, MessageListener> listeners_;
  int next_id_ = 1;
};

}  // namespace vyn::platform

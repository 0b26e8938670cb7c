/*
 * Keeps a bounded list of callbacks under a mutex and calls a copy of it for each message, on the
 * delivering thread.
 */
#include "platform/message_listeners.h"

#include <utility>
#include <vector>

namespace vyn::platform {

int MessageListeners::Add(MessageListener listener) {
  std::lock_guard lock(mutex_);
  // An empty listener is refused like a full list, with 0.
  if (listeners_.size() >= kMaxMessageListeners || !listener) return 0;
  const int id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void MessageListeners::Remove(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

// A listener removed during a delivery may still get that message.
void MessageListeners::Deliver(const WindowMessage& message) {
  std::vector<MessageListener> listeners;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  }
  // Called without the lock, so that a listener may add or remove listeners.
  for (const MessageListener& listener : listeners) listener(message);
}

}  // namespace vyn::platform

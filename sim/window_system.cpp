/*
 * Keeps window-system state in memory: a name-to-id table that registering fills and MessageId
 * just looks up, and records of posts and message boxes.
 */
#include "window_system.h"

#include "platform/platform.h"

namespace vyn::sim {

uint32_t WindowSystem::RegisterWindowMessage(const std::string& name) {
  ++registrations_;
  auto it = registered_.find(name);
  if (it != registered_.end()) return it->second;
  // Names are not removed, so ids run on without gaps: 0xC000, then 0xC001.
  const auto id = static_cast<uint32_t>(kFirstRegisteredMessage + registered_.size());
  registered_[name] = id;
  return id;
}

void WindowSystem::Post(const PostedMessage& message) {
  posted_.Add(message);
  // A copy, so that a listener may add or remove listeners.
  const std::map<int, Listener> listeners = listeners_;
  // A listener removed during this loop still gets this message.
  for (const auto& [id, listener] : listeners) listener(message);
}

int WindowSystem::AddListener(Listener listener) {
  const int id = next_listener_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

int32_t WindowSystem::ShowMessageBox(const MessageBoxShown& box) {
  boxes_.Add(box);
  return platform::kDialogOk;
}

uint32_t WindowSystem::MessageId(const std::string& name) const {
  auto it = registered_.find(name);
  return it == registered_.end() ? 0 : it->second;
}

}  // namespace vyn::sim

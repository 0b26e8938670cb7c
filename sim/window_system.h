// The terminal's window system as the driver meets it: registered window
// messages, posted messages (delivered to listeners in the process), and
// message boxes, which are recorded and answered with OK at once.
// Not thread-safe on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recent_records.h"

namespace vyn::sim {

struct PostedMessage {
  uint64_t time_ns;
  uint32_t window;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

struct MessageBoxShown {
  uint64_t time_ns;
  std::string text;
  std::string caption;
  uint32_t style;
};

class WindowSystem {
 public:
  using Listener = std::function<void(const PostedMessage&)>;

  uint32_t RegisterWindowMessage(const std::string& name);
  void Post(const PostedMessage& message);
  int32_t ShowMessageBox(const MessageBoxShown& box);

  // Called for every posted message, on the posting thread. Returns an id
  // for RemoveListener.
  int AddListener(Listener listener);
  void RemoveListener(int id) { listeners_.erase(id); }

  // How many entries each record keeps at least (0: all).
  void SetRecordLimit(size_t limit) {
    posted_.set_limit(limit);
    boxes_.set_limit(limit);
  }
  const std::vector<PostedMessage>& posted() const { return posted_.entries(); }
  const std::vector<MessageBoxShown>& message_boxes() const { return boxes_.entries(); }
  uint32_t registrations() const { return registrations_; }
  // The id a name was registered under, 0 when never registered.
  uint32_t MessageId(const std::string& name) const;

 private:
  static constexpr uint32_t kFirstRegisteredMessage = 0xC000;
  std::map<std::string, uint32_t> registered_;
  uint32_t registrations_ = 0;
  RecentRecords<PostedMessage> posted_;
  RecentRecords<MessageBoxShown> boxes_;
  std::map<int, Listener> listeners_;
  int next_listener_id_ = 1;
};

}  // namespace vyn::sim

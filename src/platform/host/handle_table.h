// The open objects of one kind, by handle. Handles count up from a base of
// their own and are never reused, so a stale handle finds nothing rather than
// a newer object. An object found stays alive while the finder holds it, even
// if another thread removes it meanwhile. The node of the last removal is
// kept for the next Add, so opening and closing in turn does not allocate.
// Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/handle.h"

namespace vyn::platform::host {

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(Handle first) : next_(first) {}

  Handle Add(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    const Handle handle = next_++;
    if (spare_.empty()) {
      objects_.emplace(handle, std::move(object));
    } else {
      spare_.key() = handle;
      spare_.mapped() = std::move(object);
      objects_.insert(std::move(spare_));
      spare_ = {};
    }
    return handle;
  }

  std::shared_ptr<T> Find(Handle handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }

  // The removed object, or nullptr when the handle names none.
  std::shared_ptr<T> Remove(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    spare_ = objects_.extract(it);
    return object;
  }

 private:
  mutable std::mutex mutex_;
  std::map<Handle, std::shared_ptr<T>> objects_;
  typename std::map<Handle, std::shared_ptr<T>>::node_type spare_;
  Handle next_;
};

}  // namespace vyn::platform::host

/*
 * Keeps contents by file name and open files by handle in separate maps, so content outlives its
 * handle. Writing and seeking go from the handle to the name and then to the content.
 */
#include "sim_files.h"

namespace vyn::sim {

platform::Handle SimFiles::OpenAlways(const char* name) {
  const std::string key = name;
  auto failing = failing_.find(key);
  if (failing != failing_.end() && failing->second) return platform::kInvalidHandle;
  for (const auto& [handle, file] : open_) {
    if (file.name == key) return platform::kInvalidHandle;  // not shared
  }
  // Creates an empty file if there is none and leaves existing content alone; the position starts
  // at 0, so appending needs SeekToEnd first.
  contents_[key];
  const platform::Handle handle = next_handle_++;
  open_[handle] = OpenFile{key, 0};
  return handle;
}

bool SimFiles::SeekToEnd(platform::Handle file) {
  auto it = open_.find(file);
  if (it == open_.end()) return false;
  it->second.position = contents_[it->second.name].size();
  return true;
}

bool SimFiles::Write(platform::Handle file, const uint8_t* bytes, uint32_t count,
                     uint32_t* written) {
  auto it = open_.find(file);
  if (it == open_.end()) return false;
  std::string& content = contents_[it->second.name];
  const size_t end = it->second.position + count;
  // Writing 4 bytes at position 3 of a 5-byte file grows it to 7 and overwrites the last 2 old
  // bytes.
  if (content.size() < end) content.resize(end);
  content.replace(it->second.position, count, reinterpret_cast<const char*>(bytes), count);
  it->second.position = end;
  *written = count;
  return true;
}

bool SimFiles::Close(platform::Handle file) { return open_.erase(file) == 1; }

std::string SimFiles::Content(const std::string& name) const {
  auto it = contents_.find(name);
  return it == contents_.end() ? std::string() : it->second;
}

void SimFiles::FailOpen(const std::string& name, bool fail) { failing_[name] = fail; }

}  // namespace vyn::sim

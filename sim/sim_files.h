// The terminal's files, held in memory by their terminal path
// ("\VynPortLog.txt"). Files are opened unshared: a second open of an open
// file fails. Not thread-safe on its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace vyn::sim {

class SimFiles {
 public:
  platform::Handle OpenAlways(const char* name);
  bool SeekToEnd(platform::Handle file);
  bool Write(platform::Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written);
  bool Close(platform::Handle file);

  bool Exists(const std::string& name) const { return contents_.count(name) != 0; }
  std::string Content(const std::string& name) const;
  void SetContent(const std::string& name, const std::string& content) {
    contents_[name] = content;
  }
  // Makes every later open of this file fail (or succeed again).
  void FailOpen(const std::string& name, bool fail = true);
  size_t open_files() const { return open_.size(); }

 private:
  struct OpenFile {
    std::string name;
    size_t position = 0;
  };
  std::map<std::string, std::string> contents_;
  std::map<platform::Handle, OpenFile> open_;
  std::map<std::string, bool> failing_;
  platform::Handle next_handle_ = 0x2000;
};

}  // namespace vyn::sim

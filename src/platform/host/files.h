// The terminal's files on the host. A terminal path ("\VynPortLog.txt") lives
// under the folder named by files.folder (default: the current directory),
// its backslashes turned into slashes; ".." is refused. Missing folders are
// made on the way. A file is held
// exclusively while open (flock), so a second opener, in this process or
// another, fails with EBUSY as an unshared open does on the terminal.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/host/handle_table.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostFiles final : public Files {
 public:
  explicit HostFiles(const Settings& settings);

  Handle OpenAlways(const char* name) override;
  bool SeekToEnd(Handle file) override;
  bool Write(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) override;
  bool Close(Handle file) override;

  // Where the terminal path lives, or "" when it is not acceptable.
  std::string HostPathOf(const char* name) const;

 private:
  struct OpenFile;
  std::shared_ptr<OpenFile> Find(Handle file);

  // Copies the path of `name` to `path`: resolved, and its folder made, only
  // when it differs from the last one asked for, as the port log opens the
  // same file for every line. False when it is not acceptable or too long.
  bool ResolvedPath(const char* name, char* path, size_t size);

  const std::string folder_;
  HandleTable<OpenFile> files_{0x2000};
  std::mutex resolved_mutex_;
  std::string resolved_name_;
  std::string resolved_path_;
  // The record of the last file closed, for the next open.
  std::shared_ptr<OpenFile> spare_;
};

}  // namespace vyn::platform::host

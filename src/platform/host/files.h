// The terminal's files on the host. A terminal path ("\VynPortLog.txt") lives
// under the folder named by files.folder (default: the current directory),
// its backslashes turned into slashes; ".." is refused. Missing folders are
// made on the way. A file is held
// exclusively while open (flock), so a second opener, in this process or
// another, fails with EBUSY as an unshared open does on the terminal.
#pragma once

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

  const std::string folder_;
  HandleTable<OpenFile> files_{0x2000};
};

}  // namespace vyn::platform::host

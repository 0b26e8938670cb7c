// The terminal's files on Windows. A terminal path ("\VynPortLog.txt") lives
// under the folder named by files.folder (default: the current directory);
// "..", drive names and slashes are refused; missing folders are made. Files are opened with
// CreateFileW, OPEN_ALWAYS and not shared, as on the terminal.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32Files final : public Files {
 public:
  explicit Win32Files(const Settings& settings);

  Handle OpenAlways(const char* name) override;
  bool SeekToEnd(Handle file) override;
  bool Write(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) override;
  bool Close(Handle file) override;

  // Where the terminal path lives, or "" when it is not acceptable.
  std::string WindowsPathOf(const char* name) const;

 private:
  const std::string folder_;
};

}  // namespace vyn::platform::win32

/*
 * Opens, appends to and closes files under one host folder, each locked while open. OpenAlways
 * resolves the name, opens and locks the file and files its record under a new handle, through
 * which SeekToEnd and Write then find the descriptor. The last resolved path and the last closed
 * record are kept for the next open, and resolved_mutex_ guards both. Opening does not move to the
 * end, so a caller that appends must call SeekToEnd first.
 */
#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"
#include "platform/terminal_path.h"

namespace vyn::platform::host {

namespace {
constexpr mode_t kFileMode = 0644;
constexpr size_t kMaxPathChars = 4096;
}  // namespace

struct HostFiles::OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Setting fd to -1 makes a second call harmless: the destructor runs after an explicit Close,
  // when the old number may already belong to another file.
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd;
};

HostFiles::HostFiles(const Settings& settings) : folder_(HostPath(settings, "files.folder", ".")) {}

std::string HostFiles::HostPathOf(const char* name) const {
  return PathBelow(folder_, name, '/', "/");
}

bool HostFiles::ResolvedPath(const char* name, char* path, size_t size) {
  std::lock_guard lock(resolved_mutex_);
  // A refused name is remembered too, with an empty path, so asking for it again fails without
  // resolving it again.
  if (resolved_name_ != name) {
    resolved_name_ = name;
    resolved_path_ = HostPathOf(name);
    std::error_code ignored;
    if (!resolved_path_.empty()) {
      // The error can be ignored because a folder that could not be made shows up as the failure
      // of the open() that follows.
      std::filesystem::create_directories(std::filesystem::path(resolved_path_).parent_path(),
                                          ignored);
    }
  }
  // The terminating zero needs a byte as well, so with a buffer of 4096 the longest path accepted
  // has 4095 characters.
  if (resolved_path_.empty() || resolved_path_.size() >= size) return false;
  std::memcpy(path, resolved_path_.c_str(), resolved_path_.size() + 1);
  return true;
}

Handle HostFiles::OpenAlways(const char* name) {
  char path[kMaxPathChars];
  if (!ResolvedPath(name, path, sizeof path)) {
    Fail(EINVAL);
    return kInvalidHandle;
  }
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    FailFromErrno();
    return kInvalidHandle;
  }
  // LOCK_NB makes a held file fail at once instead of waiting for its holder.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close(), which may change errno.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    Fail(error);
    return kInvalidHandle;
  }
  std::shared_ptr<OpenFile> file;
  {
    std::lock_guard lock(resolved_mutex_);
    // Moving under the lock empties spare_, so of two threads opening at once only one gets the
    // old record and the other makes its own.
    file = std::move(spare_);
  }
  if (file != nullptr) {
    file->fd = fd;
  } else {
    file = std::make_shared<OpenFile>(fd);
  }
  return files_.Add(std::move(file));
}

std::shared_ptr<HostFiles::OpenFile> HostFiles::Find(Handle file) {
  std::shared_ptr<OpenFile> open = files_.Find(file);
  if (open == nullptr) Fail(EBADF);
  return open;
}

bool HostFiles::SeekToEnd(Handle file) {
  auto open = Find(file);
  return open != nullptr && (lseek(open->fd, 0, SEEK_END) >= 0 || FailFromErrno());
}

bool HostFiles::Write(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  auto open = Find(file);
  if (open == nullptr) return false;
  uint32_t done = 0;
  while (done < count) {
    // write() may take only part: if it takes 60 of 100 bytes, done becomes 60 and the next call
    // offers the remaining 40 from bytes + 60.
    const ssize_t n = ::write(open->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *written = done;
      return n == 0 ? Fail(ENOSPC) : FailFromErrno();
    }
    done += static_cast<uint32_t>(n);
  }
  *written = done;
  return true;
}

bool HostFiles::Close(Handle file) {
  std::shared_ptr<OpenFile> open = files_.Remove(file);
  if (open == nullptr) return Fail(EBADF);
  // Closing the descriptor also gives up the flock, so the record can wait in spare_ without
  // blocking the next opener.
  open->Close();
  // Kept for the next open unless another thread still holds it.
  if (open.use_count() == 1) {
    std::lock_guard lock(resolved_mutex_);
    spare_ = std::move(open);
  }
  return true;
}

}  // namespace vyn::platform::host

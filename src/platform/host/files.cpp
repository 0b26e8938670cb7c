#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"
#include "platform/terminal_path.h"

namespace vyn::platform::host {

namespace {
constexpr mode_t kFileMode = 0644;
}  // namespace

struct HostFiles::OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  const int fd;
};

HostFiles::HostFiles(const Settings& settings) : folder_(HostPath(settings, "files.folder", ".")) {}

std::string HostFiles::HostPathOf(const char* name) const {
  return PathBelow(folder_, name, '/', "/");
}

Handle HostFiles::OpenAlways(const char* name) {
  const std::string path = HostPathOf(name);
  if (path.empty()) {
    Fail(EINVAL);
    return kInvalidHandle;
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    FailFromErrno();
    return kInvalidHandle;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    Fail(error);
    return kInvalidHandle;
  }
  return files_.Add(std::make_shared<OpenFile>(fd));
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

bool HostFiles::Close(Handle file) { return files_.Remove(file) != nullptr || Fail(EBADF); }

}  // namespace vyn::platform::host

/*
 * Maps the terminal's physical windows into the process, from shared files or from /dev/mem, and
 * carries out register access on them. Map checks the request against the known windows, takes the
 * terminal lock where needed, maps the memory and records it under the address it returns. Each
 * read or write looks that address up again, so an unknown window or an offset outside it never
 * touches memory. The mutex guards only the table of mappings, not the access itself, so a window
 * must stay mapped until its accesses have ended.
 */
#include "platform/host/io_space.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/device_facts.h"
#include "platform/host/failure_notes.h"
#include "platform/host/host_settings.h"
#include "platform/host/last_error.h"

namespace vyn::platform::host {

namespace {

constexpr mode_t kWindowFileMode = 0660;
constexpr const char* kDevMemPath = "/dev/mem";

size_t PageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// With 4096-byte pages, 1 and 4096 both give 4096, and 4097 gives 8192.
size_t RoundUpToPage(size_t bytes) {
  const size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

// A window file this user may not open is another user's or group's: the
// note says whose, since every program that shares the files needs it.
void NoteWindowFileFailure(const std::string& path, int error) {
  if (error != EACCES && error != EPERM) {
    NoteFailure(FailedStep::kWindowFile, path, error);
    return;
  }
  // For a permission error the system's text is not enough, so the note adds the file's ownership
  // and permissions and what the user can do.
  const Ownership file = OwnershipOf(path);
  NoteFailure(FailedStep::kWindowFile, path, error,
              std::string(std::strerror(error)) + " (" + PermissionText(file, CurrentUser()) + ")",
              "every program that shares the window files needs their user or group (" +
                  file.owner + ":" + file.group + "): run them as one user, or join that group");
}

bool DevMemRequested(const Settings& settings) {
  const std::string value = HostSetting(settings, "io.dev_mem").value_or("");
  // The consent text must match exactly. An empty value or "no" declines quietly, and anything
  // else also declines but says so.
  if (value == kDevMemConsent) return true;
  if (!value.empty() && value != "no") {
    std::fprintf(stderr, "vynhw: io.dev_mem = %s refused; only '%s' maps the registers from %s\n",
                 value.c_str(), kDevMemConsent, kDevMemPath);
  }
  return false;
}

}  // namespace

HostIoSpace::HostIoSpace(const Settings& settings, WindowUse use)
    : folder_(HostPath(settings, "memory.folder", kDefaultMemoryFolder)),
      dev_mem_(DevMemRequested(settings)),
      use_(use),
      lock_(folder_) {}

HostIoSpace::~HostIoSpace() {
  for (auto& [address, mapping] : mappings_) munmap(mapping.region, mapping.region_bytes);
}

void* HostIoSpace::Map(uint64_t physical_address, uint32_t size) {
  const KnownWindow* known = FindKnownWindow(physical_address);
  if (known == nullptr || size == 0 || size > known->size) {
    Fail(EINVAL);
    return nullptr;
  }
  Mapping mapping;
  mapping.size = size;
  mapping.kind = known->kind;
  // RAM windows and a watcher's mappings go without the lock, so they can be mapped while another
  // instance drives the terminal.
  mapping.locked = use_ == WindowUse::kDrive && known->kind != WindowKind::kRam;
  std::error_code ignored;
  // The result is ignored because a folder that is really unusable makes a later step fail with
  // its own error.
  std::filesystem::create_directories(folder_, ignored);
  // The lock comes before the mapping, so a refused instance never gets a register window it could
  // write to.
  if (mapping.locked && !lock_.Acquire()) return nullptr;
  const bool mapped = dev_mem_ && known->kind != WindowKind::kRam
                          ? MapDeviceMemory(physical_address, size, &mapping)
                          : MapFile(*known, size, &mapping);
  if (!mapped) {
    // Gives back the count taken above; without this a failed mapping would keep the terminal
    // locked.
    if (mapping.locked) lock_.Release();
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  mappings_[mapping.address] = mapping;
  return mapping.address;
}

// Builds the file under a temporary name and links it into place, so that it
// appears complete; when another process got there first, its file is used.
int HostIoSpace::CreateWindowFile(const std::string& path, const KnownWindow& known) {
  std::string temporary = path + ".XXXXXX";
  // mkstemp() fills in the X's and creates the file for its owner only, so fchmod() then opens it
  // to the group, regardless of the umask.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return -1;
  bool made = fchmod(fd, kWindowFileMode) == 0 && ftruncate(fd, known.size) == 0;
  if (made && known.kind == WindowKind::kGpio) {
    const uint32_t output_enable = kGpioResetOutputEnable;
    made = pwrite(fd, &output_enable, sizeof output_enable, kGpioOutputEnable) ==
           static_cast<ssize_t>(sizeof output_enable);
  }
  // Some file systems have no hard links; there a rename has to do.
  if (made && link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    made = rename(temporary.c_str(), path.c_str()) == 0;
  }
  // Saved because unlink() and close() may overwrite errno, and the caller reports the reason from
  // it.
  const int error = errno;
  unlink(temporary.c_str());
  ::close(fd);
  if (!made) {
    errno = error;
    return -1;
  }
  // Opened by path rather than by keeping fd: if another process linked its file first, fd refers
  // to the discarded temporary file and the path to the shared one.
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

bool HostIoSpace::MapFile(const KnownWindow& known, uint32_t size, Mapping* mapping) {
  const std::string path = folder_ + "/" + WindowFileName(known.base);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a missing file is created; one that exists but cannot be opened is reported, never
  // replaced.
  if (fd < 0 && errno == ENOENT) fd = CreateWindowFile(path, known);
  if (fd < 0) {
    NoteWindowFileFailure(path, errno);
    return FailFromErrno();
  }
  struct stat status {};
  // A file shorter than its window is extended, since touching a mapped page beyond the end of the
  // file raises SIGBUS. A longer one is left as it is.
  const bool sized = fstat(fd, &status) == 0 && (status.st_size >= static_cast<off_t>(known.size) ||
                                                 ftruncate(fd, known.size) == 0);
  const size_t bytes = RoundUpToPage(size);
  void* region =
      sized ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // Read before close() can change it. The mapping stays valid after the descriptor is closed.
  const int error = errno;
  ::close(fd);
  if (region == MAP_FAILED) {
    NoteFailure(FailedStep::kWindowFile, path, error);
    return Fail(error);
  }
  mapping->region = region;
  mapping->region_bytes = bytes;
  mapping->address = static_cast<uint8_t*>(region);
  return true;
}

bool HostIoSpace::MapDeviceMemory(uint64_t physical_address, uint32_t size, Mapping* mapping) {
  const int fd = ::open(kDevMemPath, O_RDWR | O_SYNC | O_CLOEXEC);
  if (fd < 0) {
    NoteFailure(FailedStep::kWindowFile, kDevMemPath, errno);
    return FailFromErrno();
  }
  const uint64_t page = PageBytes();
  // mmap() needs a page-aligned offset, so the mapping starts at the page below and lead is the
  // distance back up. With 64 KiB pages, 0x8009B000 gives aligned 0x80090000 and lead 0xB000; a
  // size of 0x200 then needs 0xB200 bytes, rounded up to 0x10000.
  const uint64_t aligned = physical_address / page * page;
  const auto lead = static_cast<size_t>(physical_address - aligned);
  const size_t bytes = RoundUpToPage(lead + size);
  void* region =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(aligned));
  const int error = errno;
  ::close(fd);
  if (region == MAP_FAILED) return Fail(error);
  mapping->region = region;
  mapping->region_bytes = bytes;
  // The driver gets the address it asked for, past the lead, while region keeps the page start
  // that munmap() needs.
  mapping->address = static_cast<uint8_t*>(region) + lead;
  mapping->device_memory = true;
  return true;
}

void HostIoSpace::Unmap(void* window, uint32_t) {
  std::lock_guard lock(mutex_);
  auto it = mappings_.find(static_cast<uint8_t*>(window));
  // An address that is not in the table, such as one already unmapped, is ignored, so the lock is
  // not released twice.
  if (it == mappings_.end()) return;
  // The registers are unmapped before the lock is released, so the next holder never overlaps with
  // this mapping.
  munmap(it->second.region, it->second.region_bytes);
  if (it->second.locked) lock_.Release();
  mappings_.erase(it);
}

bool HostIoSpace::Find(void* window, uint32_t offset, uint32_t width, Mapping* mapping) {
  std::lock_guard lock(mutex_);
  const Mapping* found = FindAccess(mappings_, window, offset, width);
  // Copied out under the mutex, because another thread's Unmap may erase the entry once it is
  // released.
  if (found != nullptr) *mapping = *found;
  return found != nullptr;
}

uint32_t HostIoSpace::Read32(void* window, uint32_t offset) {
  Mapping m;
  // A failed lookup reads as 0, which a caller cannot tell from a register holding 0; the writes
  // below drop the value instead.
  if (!Find(window, offset, sizeof(uint32_t), &m)) return 0;
  // Volatile keeps the compiler from dropping or merging accesses to the hardware. File-backed
  // windows go through ReadWindow32, which is given the window's kind.
  if (m.device_memory) return *reinterpret_cast<volatile uint32_t*>(m.address + offset);
  return ReadWindow32(m.kind, m.address, offset);
}

void HostIoSpace::Write32(void* window, uint32_t offset, uint32_t value) {
  Mapping m;
  if (!Find(window, offset, sizeof(uint32_t), &m)) return;
  if (m.device_memory) {
    *reinterpret_cast<volatile uint32_t*>(m.address + offset) = value;
    return;
  }
  WriteWindow32(m.kind, m.address, offset, value);
}

void HostIoSpace::Write16(void* window, uint32_t offset, uint16_t value) {
  Mapping m;
  if (!Find(window, offset, sizeof(uint16_t), &m)) return;
  if (m.device_memory) {
    *reinterpret_cast<volatile uint16_t*>(m.address + offset) = value;
    return;
  }
  WriteWindow16(m.address, offset, value);
}

}  // namespace vyn::platform::host

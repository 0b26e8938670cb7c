/*
 * Stands in for physical memory windows with files mapped into the process, so that processes
 * using the same folder see the same contents. Map accepts only addresses of known windows,
 * creates the file if it is missing and records the view in mappings_. Reads and writes look the
 * view up there before touching memory, and Unmap or the destructor releases it. The mutex guards
 * this table, not the window contents.
 */
#include "platform/win32/io_space.h"

#include <filesystem>
#include <utility>

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

std::string DefaultFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW ends its result with a backslash, so the name is appended directly.
  return Narrow(std::wstring_view(temp, length)) + "vynhw";
}

// Makes the window's file under a temporary name and moves it into place, so
// that it appears complete; when another process got there first, its file
// stays.
bool CreateWindowFile(const std::wstring& path, const KnownWindow& known) {
  // The process and thread ids keep the temporary names of simultaneous creators apart.
  const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                 std::to_wstring(GetCurrentThreadId());
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end{};
  end.QuadPart = known.size;
  bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  // This register does not start at zero. Its value is written before the move, so no process can
  // open the file without it.
  if (made && known.kind == WindowKind::kGpio) {
    LARGE_INTEGER at{};
    at.QuadPart = kGpioOutputEnable;
    const uint32_t output_enable = kGpioResetOutputEnable;
    DWORD written = 0;
    made = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           WriteFile(file, &output_enable, sizeof output_enable, &written, nullptr) &&
           written == sizeof output_enable;
  }
  // The file was opened without sharing, so it must be closed before it can be moved.
  CloseHandle(file);
  // Flags of 0 forbid replacing an existing file. Losing that race still counts as success,
  // because the winner's file can be used.
  if (made && !MoveFileExW(temporary.c_str(), path.c_str(), 0)) {
    made = GetLastError() == ERROR_ALREADY_EXISTS;
  }
  // Removes the leftover when a step failed or the race was lost; after a successful move there is
  // nothing under this name.
  DeleteFileW(temporary.c_str());
  return made;
}

}  // namespace

Win32IoSpace::Win32IoSpace(std::string folder, std::string mapping_prefix)
    : folder_(std::move(folder)), mapping_prefix_(std::move(mapping_prefix)) {}

Win32IoSpace::Win32IoSpace(const Settings& settings)
    : Win32IoSpace(
          host::HostSetting(settings, "memory.folder").value_or(DefaultFolder()),
          host::HostSetting(settings, "memory.mapping_prefix").value_or(kDefaultMappingPrefix)) {}

// Takes no lock, so no other thread may still be using the object. Views still mapped are released
// here and their pointers become invalid.
Win32IoSpace::~Win32IoSpace() {
  for (auto& [address, mapping] : mappings_) {
    UnmapViewOfFile(address);
    CloseHandle(mapping.mapping);
  }
}

void* Win32IoSpace::Map(uint64_t physical_address, uint32_t size) {
  const KnownWindow* known = FindKnownWindow(physical_address);
  // The size may be smaller than the window but not larger or zero.
  if (known == nullptr || size == 0 || size > known->size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::wstring folder = Wide(folder_);
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(folder), ignored);
  const std::wstring path = folder + L"\\" + Wide(WindowFileName(known->base));
  // Lets other processes hold the same file open at the same time.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a missing file leads to creation; other errors are returned as they are. The file is
  // opened afresh afterwards, since the one in place may come from another process.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND &&
      CreateWindowFile(path, *known)) {
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const std::wstring name =
      mapping_prefix_.empty() ? L"" : Wide(mapping_prefix_ + WindowFileName(known->base));
  // The mapping covers the full window even when less is asked for, so that a later user of the
  // same name can view all of it. Only the view is cut to size.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, known->size,
                                      name.empty() ? nullptr : name.c_str());
  // Saved at once, because CloseHandle may overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(file);  // the mapping keeps the file open
  if (mapping == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (view == nullptr) {
    const DWORD view_error = GetLastError();
    CloseHandle(mapping);
    SetLastError(view_error);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  // Records the size of the view, not of the window, so that access checks can stop at what is
  // really mapped.
  mappings_[view] = Mapping{mapping, size, known->kind};
  return view;
}

void Win32IoSpace::Unmap(void* window, uint32_t) {
  std::lock_guard lock(mutex_);
  auto it = mappings_.find(static_cast<uint8_t*>(window));
  // An address not in the table is ignored, so unmapping twice does nothing the second time.
  if (it == mappings_.end()) return;
  UnmapViewOfFile(it->first);
  CloseHandle(it->second.mapping);
  mappings_.erase(it);
}

bool Win32IoSpace::Find(void* window, uint32_t offset, uint32_t width, Mapping* mapping) {
  std::lock_guard lock(mutex_);
  const Mapping* found = FindAccess(mappings_, window, offset, width);
  // Copied under the lock, since another thread may erase the entry once it is released. The copy
  // does not keep the view alive: a window must stay mapped until its accesses are done.
  if (found != nullptr) *mapping = *found;
  return found != nullptr;
}

uint32_t Win32IoSpace::Read32(void* window, uint32_t offset) {
  Mapping m;
  // A refused read yields 0, which a caller cannot tell from a stored 0; refused writes are
  // dropped silently.
  if (!Find(window, offset, sizeof(uint32_t), &m)) return 0;
  return ReadWindow32(m.kind, static_cast<uint8_t*>(window), offset);
}

void Win32IoSpace::Write32(void* window, uint32_t offset, uint32_t value) {
  Mapping m;
  if (!Find(window, offset, sizeof(uint32_t), &m)) return;
  WriteWindow32(m.kind, static_cast<uint8_t*>(window), offset, value);
}

void Win32IoSpace::Write16(void* window, uint32_t offset, uint16_t value) {
  Mapping m;
  if (!Find(window, offset, sizeof(uint16_t), &m)) return;
  // Unlike the 32-bit accesses, this one does not depend on the kind of window.
  WriteWindow16(static_cast<uint8_t*>(window), offset, value);
}

}  // namespace vyn::platform::win32

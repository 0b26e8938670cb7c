/*
 * Loads the library and finds exports through the Windows loader, while both resource counts
 * report -1, the header's value for unreadable.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "caller_library.h"

void* OpenLibrary(const char* path) {
  const std::string name(path);
  // Widens char by char, which keeps an ASCII path as it is.
  const std::wstring wide(name.begin(), name.end());
  HMODULE library = LoadLibraryW(wide.c_str());
  if (library == nullptr)
    std::fprintf(stderr, "caller: cannot load %s: error %lu\n", path, GetLastError());
  return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// The soak's resource lines are read from Linux's /proc; not counted here.
int OpenDescriptors() { return -1; }

long ResidentKilobytes() { return -1; }

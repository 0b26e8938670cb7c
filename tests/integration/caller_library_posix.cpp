/*
 * Loads the library with dlopen and reads the process's own counts from /proc, giving -1 where
 * those cannot be opened.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "caller_library.h"

void* OpenLibrary(const char* path) {
  // RTLD_NOW resolves every function at load, so a missing one fails here and not at its first
  // call.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) std::fprintf(stderr, "caller: %s\n", dlerror());
  return library;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

// Open descriptors, not counting the one that lists them.
int OpenDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
  closedir(folder);
  return count - 1;
}

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  // The second field counts pages: 500 pages of 4096 bytes give 2000 KiB.
  return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

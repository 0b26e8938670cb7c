#include <dlfcn.h>

#include <cstdio>

#include "caller_library.h"

void* OpenLibrary(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) std::fprintf(stderr, "caller: %s\n", dlerror());
  return library;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

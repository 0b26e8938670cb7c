// How the caller loads the library, finds an export and counts what the
// process holds: dlopen() and /proc on Linux, LoadLibraryW() on Windows,
// each in a file of its own.
#pragma once

// The loaded library, or nullptr with the reason printed on standard error.
void* OpenLibrary(const char* path);
// The export's address, or nullptr.
void* FindExport(void* library, const char* name);
// The process's open file descriptors and resident memory in KiB, or -1
// where they cannot be read.
int OpenDescriptors();
long ResidentKilobytes();

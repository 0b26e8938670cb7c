// How the caller loads the library and finds an export: dlopen() on Linux,
// LoadLibraryW() on Windows, each in a file of its own.
#pragma once

// The loaded library, or nullptr with the reason printed on standard error.
void* OpenLibrary(const char* path);
// The export's address, or nullptr.
void* FindExport(void* library, const char* name);

// The entry point of VynHw.dll. Loading the library does one thing: it
// switches off the thread attach and detach notifications, which it has no
// use for. Everything else waits for LSCHwInit. (Windows keeps the
// notifications of a DLL with static thread-local storage, which the C++
// runtime linked in may need; the call is then a harmless no-op.)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}

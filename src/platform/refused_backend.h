// The backend of a process whose settings cannot be used: a backend name the
// library does not know, or a settings file named by VYNHW_SETTINGS that
// cannot be read. The library must not run on a terminal the caller did not
// ask for (the simulated one instead of the engine on a real port), so
// nothing works here: every fallible operation fails, LSCHwInit returns 1
// since no window can be mapped, and each refused mapping prints the reason
// as a debugger line ("Excep@K,1,[VYN] settings: FILE:LINE: KEY: ...") on
// the debugger output the settings choose (on Windows OutputDebugStringW
// too). Time is real, so that a caller's own waits still wait.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vyn::platform {

// The process's refused backend, made once from the process's settings;
// `reason` says why the settings were refused.
const Backend& RefusedBackend(const std::string& reason);

}  // namespace vyn::platform

// <windows.h> for the Win32 backend, without the A/W macros whose names are
// also those of the platform interface's methods (System::MessageBox,
// Threads::CreateEvent, ...). The backend calls the wide functions by name.
#pragma once

#include <windows.h>

#undef CreateEvent
#undef LoadLibrary
#undef MessageBox
#undef PostMessage
#undef RegisterWindowMessage

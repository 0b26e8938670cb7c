// The driver's only way to the system: one thin wrapper per platform
// operation, dispatching to the installed backend. Injected faults take
// effect here, and so does a program's stop request (diagnostics.h), so
// every backend behaves the same under both; the wrappers also tell a
// session recording what passed through them (session_tap.h).
#pragma once

#include <cstdint>

#include "platform/call_record.h"
#include "platform/platform.h"

namespace vyn::os {

using platform::Handle;
using platform::kInvalidHandle;
using platform::kNullHandle;

// Time
uint32_t TickCount();
// Leaves the calling thread's injected-failure mark alone, as do the other time calls.
void Sleep(uint32_t ms);
// The difference of two readings divided by PerformanceFrequency gives seconds.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// Serial ports
Handle SerialOpen(const char* name);
// After false the port may still be open in the backend, because an injected fault stops the call
// before it gets there.
bool SerialClose(Handle port);
bool SerialGetSettings(Handle port, platform::SerialSettings* settings);
bool SerialSetSettings(Handle port, const platform::SerialSettings& settings);
bool SerialGetTimeouts(Handle port, platform::SerialTimeouts* timeouts);
bool SerialSetTimeouts(Handle port, const platform::SerialTimeouts& timeouts);
bool SerialPurgeReceive(Handle port);
bool SerialGetModemStatus(Handle port, uint32_t* status);
bool SerialSetRts(Handle port, bool on);
// True does not mean a full buffer: compare *received with count to detect a time-out.
bool SerialRead(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received);
// Check *written as well as the result, since a write that timed out succeeds with fewer bytes.
bool SerialWrite(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written);

// Files
Handle FileOpenAlways(const char* name);
bool FileSeekToEnd(Handle file);
bool FileWrite(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written);
bool FileClose(Handle file);

// Registry
Handle RegistryOpenKey(const char* path);
// kNotFound can also be an injected fault, so it does not prove that the value is absent.
platform::RegistryResult RegistryQueryDword(Handle key, const char* name, uint32_t* value);
// The size is in bytes, not characters: an array of 10 char16_t is 20 bytes and holds 9 units plus
// the terminating zero.
platform::RegistryResult RegistryQueryString(Handle key, const char* name, char16_t* buffer,
                                             uint32_t buffer_bytes);
void RegistryCloseKey(Handle key);

// Threads and events
Handle CreateThread(platform::ThreadFunction function, void* argument);
void CloseThreadHandle(Handle thread);
Handle CreateEvent();
bool SetEvent(Handle event);
// A true result consumes the signal, since the events are auto-reset.
bool WaitForEvent(Handle event);

// Debugger output and system
void DebugPrint(const char* text);
uint32_t RegisterWindowMessage(const char* name);
bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
int32_t MessageBox(const char* text, const char* caption, uint32_t style);
uint32_t PlatformId();
// Call it on the thread that failed and before any other fallible wrapper, which would overwrite
// the record of the failure.
uint32_t LastError();

// Libraries
Handle LoadLibrary(const char* file_name);
void* GetProcAddress(Handle library, const char* name);
bool FreeLibrary(Handle library);

// Physical windows
void* MapIoSpace(uint64_t physical_address, uint32_t size);
// Pass the pointer MapIoSpace returned, with the size that was mapped.
void UnmapIoSpace(void* window, uint32_t size);
uint32_t IoRead32(void* window, uint32_t offset);
void IoWrite32(void* window, uint32_t offset, uint32_t value);
void IoWrite16(void* window, uint32_t offset, uint16_t value);

// Session recording: an export's begin or return, for a recording or a
// replay of the session (nothing while none listens). An export asks
// CallsListened first, so that it builds a record only for a listener.
bool CallsListened();
void RecordCall(const platform::CallRecord& call);

// Device drivers
Handle DeviceOpen(const char* name);
bool DeviceIoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                     void* output, uint32_t output_bytes, uint32_t* bytes_returned);
// As with the other closes, false from an injected fault leaves the device open in the backend.
bool DeviceClose(Handle device);

}  // namespace vyn::os

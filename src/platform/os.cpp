#include "platform/os.h"

#include <atomic>

#include "platform/fast_thread_local.h"
#include "platform/faults.h"

namespace vyn::platform {
namespace {

std::atomic<FaultInjector*> g_injector{nullptr};

// Whether the calling thread's last fallible call failed by injection, so
// that LastError reports the injected code rather than the backend's.
VYN_FAST_TLS thread_local bool t_last_failure_injected = false;

constexpr const char* kCallNames[] = {
    "SerialOpen",         "SerialClose",
    "SerialGetSettings",  "SerialSetSettings",
    "SerialGetTimeouts",  "SerialSetTimeouts",
    "SerialPurgeReceive", "SerialGetModemStatus",
    "SerialSetRts",       "SerialRead",
    "SerialWrite",        "FileOpenAlways",
    "FileSeekToEnd",      "FileWrite",
    "FileClose",          "RegistryOpenKey",
    "RegistryQuery",      "CreateThread",
    "CreateEvent",        "SetEvent",
    "WaitForEvent",       "RegisterWindowMessage",
    "PostMessage",        "LoadLibrary",
    "GetProcAddress",     "FreeLibrary",
    "MapIoSpace",         "DeviceOpen",
    "DeviceIoControl",    "DeviceClose",
};
static_assert(sizeof(kCallNames) / sizeof(kCallNames[0]) == static_cast<size_t>(Call::kCount));

}  // namespace

const char* CallName(Call call) {
  const auto index = static_cast<size_t>(call);
  return index < static_cast<size_t>(Call::kCount) ? kCallNames[index] : "?";
}

void SetFaultInjector(FaultInjector* injector) { g_injector.store(injector); }

// True when the injector fails this call; records the fact for LastError.
static bool Injected(Call call) {
  FaultInjector* injector = g_injector.load();
  t_last_failure_injected = injector != nullptr && injector->ShouldFail(call);
  return t_last_failure_injected;
}

}  // namespace vyn::platform

namespace vyn::os {

using platform::Call;
using platform::Current;
using platform::Injected;

uint32_t TickCount() { return Current().clock->TickCount(); }
void Sleep(uint32_t ms) { Current().clock->Sleep(ms); }
int64_t PerformanceCounter() { return Current().clock->PerformanceCounter(); }
int64_t PerformanceFrequency() { return Current().clock->PerformanceFrequency(); }

Handle SerialOpen(const char* name) {
  if (Injected(Call::kSerialOpen)) return kInvalidHandle;
  return Current().serial->Open(name);
}
bool SerialClose(Handle port) {
  return !Injected(Call::kSerialClose) && Current().serial->Close(port);
}
bool SerialGetSettings(Handle port, platform::SerialSettings* settings) {
  return !Injected(Call::kSerialGetSettings) && Current().serial->GetSettings(port, settings);
}
bool SerialSetSettings(Handle port, const platform::SerialSettings& settings) {
  return !Injected(Call::kSerialSetSettings) && Current().serial->SetSettings(port, settings);
}
bool SerialGetTimeouts(Handle port, platform::SerialTimeouts* timeouts) {
  return !Injected(Call::kSerialGetTimeouts) && Current().serial->GetTimeouts(port, timeouts);
}
bool SerialSetTimeouts(Handle port, const platform::SerialTimeouts& timeouts) {
  return !Injected(Call::kSerialSetTimeouts) && Current().serial->SetTimeouts(port, timeouts);
}
bool SerialPurgeReceive(Handle port) {
  return !Injected(Call::kSerialPurgeReceive) && Current().serial->PurgeReceive(port);
}
bool SerialGetModemStatus(Handle port, uint32_t* status) {
  return !Injected(Call::kSerialGetModemStatus) && Current().serial->GetModemStatus(port, status);
}
bool SerialSetRts(Handle port, bool on) {
  return !Injected(Call::kSerialSetRts) && Current().serial->SetRts(port, on);
}
bool SerialRead(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) {
  return !Injected(Call::kSerialRead) && Current().serial->Read(port, buffer, count, received);
}
bool SerialWrite(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  return !Injected(Call::kSerialWrite) && Current().serial->Write(port, bytes, count, written);
}

Handle FileOpenAlways(const char* name) {
  if (Injected(Call::kFileOpenAlways)) return kInvalidHandle;
  return Current().files->OpenAlways(name);
}
bool FileSeekToEnd(Handle file) {
  return !Injected(Call::kFileSeekToEnd) && Current().files->SeekToEnd(file);
}
bool FileWrite(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  return !Injected(Call::kFileWrite) && Current().files->Write(file, bytes, count, written);
}
bool FileClose(Handle file) { return !Injected(Call::kFileClose) && Current().files->Close(file); }

Handle RegistryOpenKey(const char* path) {
  if (Injected(Call::kRegistryOpenKey)) return kNullHandle;
  return Current().registry->OpenKey(path);
}
platform::RegistryResult RegistryQueryDword(Handle key, const char* name, uint32_t* value) {
  if (Injected(Call::kRegistryQuery)) return platform::RegistryResult::kNotFound;
  return Current().registry->QueryDword(key, name, value);
}
platform::RegistryResult RegistryQueryString(Handle key, const char* name, char16_t* buffer,
                                             uint32_t buffer_bytes) {
  if (Injected(Call::kRegistryQuery)) return platform::RegistryResult::kNotFound;
  return Current().registry->QueryString(key, name, buffer, buffer_bytes);
}
void RegistryCloseKey(Handle key) { Current().registry->CloseKey(key); }

Handle CreateThread(platform::ThreadFunction function, void* argument) {
  if (Injected(Call::kCreateThread)) return kNullHandle;
  return Current().threads->CreateThread(function, argument);
}
void CloseThreadHandle(Handle thread) { Current().threads->CloseThreadHandle(thread); }
Handle CreateEvent() {
  if (Injected(Call::kCreateEvent)) return kNullHandle;
  return Current().threads->CreateEvent();
}
bool SetEvent(Handle event) {
  return !Injected(Call::kSetEvent) && Current().threads->SetEvent(event);
}
bool WaitForEvent(Handle event) {
  return !Injected(Call::kWaitForEvent) && Current().threads->WaitForEvent(event);
}

void DebugPrint(const char* text) { Current().debug->Print(text); }
uint32_t RegisterWindowMessage(const char* name) {
  if (Injected(Call::kRegisterWindowMessage)) return 0;
  return Current().system->RegisterWindowMessage(name);
}
bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return !Injected(Call::kPostMessage) &&
         Current().system->PostMessage(window, message, wparam, lparam);
}
int32_t MessageBox(const char* text, const char* caption, uint32_t style) {
  return Current().system->MessageBox(text, caption, style);
}
uint32_t PlatformId() { return Current().system->PlatformId(); }
uint32_t LastError() {
  return platform::t_last_failure_injected ? platform::kInjectedError
                                           : Current().system->LastError();
}

Handle LoadLibrary(const char* file_name) {
  if (Injected(Call::kLoadLibrary)) return kNullHandle;
  return Current().libraries->Load(file_name);
}
void* GetProcAddress(Handle library, const char* name) {
  if (Injected(Call::kGetProcAddress)) return nullptr;
  return Current().libraries->GetProcAddress(library, name);
}
bool FreeLibrary(Handle library) {
  return !Injected(Call::kFreeLibrary) && Current().libraries->Free(library);
}

void* MapIoSpace(uint64_t physical_address, uint32_t size) {
  if (Injected(Call::kMapIoSpace)) return nullptr;
  return Current().io->Map(physical_address, size);
}
void UnmapIoSpace(void* window, uint32_t size) { Current().io->Unmap(window, size); }
uint32_t IoRead32(void* window, uint32_t offset) { return Current().io->Read32(window, offset); }
void IoWrite32(void* window, uint32_t offset, uint32_t value) {
  Current().io->Write32(window, offset, value);
}
void IoWrite16(void* window, uint32_t offset, uint16_t value) {
  Current().io->Write16(window, offset, value);
}

Handle DeviceOpen(const char* name) {
  if (Injected(Call::kDeviceOpen)) return kInvalidHandle;
  return Current().devices->Open(name);
}
bool DeviceIoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                     void* output, uint32_t output_bytes, uint32_t* bytes_returned) {
  return !Injected(Call::kDeviceIoControl) &&
         Current().devices->IoControl(device, code, input, input_bytes, output, output_bytes,
                                      bytes_returned);
}
bool DeviceClose(Handle device) {
  return !Injected(Call::kDeviceClose) && Current().devices->Close(device);
}

}  // namespace vyn::os

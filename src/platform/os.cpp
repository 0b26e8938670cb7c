#include "platform/os.h"

#include <atomic>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/fast_thread_local.h"
#include "platform/faults.h"
#include "platform/session_tap.h"

namespace vyn::platform {
namespace {

std::atomic<FaultInjector*> g_injector{nullptr};
// Calls that found an injector installed and have not yet had its answer.
// One is taken away only once none of them is left, so that it may end right
// after while other threads still make calls.
std::atomic<int> g_asking{0};

// The stop request and its shield, as bits of one word: a signal handler
// sets one while the program's thread sets the other, and the serial
// wrappers look at both in one load.
constexpr uint8_t kStopRequested = 1;
constexpr uint8_t kStopShielded = 2;
std::atomic<uint8_t> g_stop{0};
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// The sleeps, in milliseconds, that a stop request counted as taken because
// the backend's clock did not move across them (a simulated clock at the end
// of its time): the clock the driver sees moves on by them, so that every
// wait still ends and the program can power the engine down.
std::atomic<int64_t> g_skipped_ms{0};
constexpr int64_t kMsPerSecond = 1000;

// The driver's serial ports, as the wrappers saw them open and close.
std::atomic<uint32_t> g_ports_open{0};
std::atomic<uint32_t> g_ports_opened{0};

// Whether the calling thread's last fallible call failed by injection, so
// that LastError reports the injected code rather than the backend's.
VYN_FAST_TLS thread_local bool t_last_failure_injected = false;

// Indexed by the numeric value of Call, so the entries must stand in the order of that enum.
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
// Catches a missing or extra name at compile time, but not two names in the wrong order.
static_assert(sizeof(kCallNames) / sizeof(kCallNames[0]) == static_cast<size_t>(Call::kCount));

}  // namespace

// A value outside the table, kCount included, gives "?" instead of reading past its end.
const char* CallName(Call call) {
  const auto index = static_cast<size_t>(call);
  return index < static_cast<size_t>(Call::kCount) ? kCallNames[index] : "?";
}

// Only tests change injectors, and an answer takes moments: the wait yields
// rather than sleeps, so that the calls themselves pay for no wake-up.
void SetFaultInjector(FaultInjector* injector) {
  g_injector.store(injector);
  while (g_asking.load() != 0) std::this_thread::yield();
}

void RequestStop() { g_stop.fetch_or(kStopRequested); }
bool StopRequested() { return (g_stop.load() & kStopRequested) != 0; }
void ClearStopRequest() {
  g_stop.fetch_and(static_cast<uint8_t>(~kStopRequested));
  g_skipped_ms.store(0);
}
void ShieldFromStop(bool on) {
  if (on) {
    g_stop.fetch_or(kStopShielded);
  } else {
    g_stop.fetch_and(static_cast<uint8_t>(~kStopShielded));
  }
}

uint32_t SerialPortsOpen() { return g_ports_open.load(); }
uint32_t SerialPortsOpened() { return g_ports_opened.load(); }

// True while a stop request breaks serial exchanges off.
static bool Stopped() { return g_stop.load() == kStopRequested; }

static bool Skipped() { return g_skipped_ms.load(std::memory_order_relaxed) != 0; }

// The clock after a stop request, out of line: the common path of each
// clock wrapper stays a plain call of the backend.
[[gnu::noinline, gnu::cold]] static uint32_t TickCountAfterStop() {
  return Current().clock->TickCount() + static_cast<uint32_t>(g_skipped_ms.load());
}
[[gnu::noinline, gnu::cold]] static int64_t PerformanceCounterAfterStop() {
  Clock& clock = *Current().clock;
  return clock.PerformanceCounter() +
         g_skipped_ms.load() * clock.PerformanceFrequency() / kMsPerSecond;
}
// A sleep after a stop request that leaves the backend's clock where it was
// counts as taken, shield or not: such a wait could never end otherwise.
[[gnu::noinline, gnu::cold]] static void SleepAfterStop(uint32_t ms) {
  Clock& clock = *Current().clock;
  const int64_t before = clock.PerformanceCounter();
  clock.Sleep(ms);
  if (clock.PerformanceCounter() == before) g_skipped_ms.fetch_add(ms);
}

// True when the injector fails this call; records the fact for LastError.
// Without an injector a call costs one load. With one, it counts itself as
// asking before it looks again: a removal that then finds nobody asking came
// before that look, which finds the injector gone.
static bool Injected(Call call) {
  bool fail = false;
  if (g_injector.load() != nullptr) {
    g_asking.fetch_add(1);
    FaultInjector* injector = g_injector.load();
    fail = injector != nullptr && injector->ShouldFail(call);
    g_asking.fetch_sub(1);
  }
  t_last_failure_injected = fail;
  return fail;
}

}  // namespace vyn::platform

namespace vyn::os {

using platform::Call;
using platform::Current;
using platform::Injected;
using platform::Stopped;
namespace tap = platform::tap;

uint32_t TickCount() {
  if (platform::Skipped()) return platform::TickCountAfterStop();
  return Current().clock->TickCount();
}
void Sleep(uint32_t ms) {
  if (ms != 0 && platform::StopRequested()) return platform::SleepAfterStop(ms);
  Current().clock->Sleep(ms);
}
int64_t PerformanceCounter() {
  if (platform::Skipped()) return platform::PerformanceCounterAfterStop();
  return Current().clock->PerformanceCounter();
}
int64_t PerformanceFrequency() { return Current().clock->PerformanceFrequency(); }

Handle SerialOpen(const char* name) {
  if (Injected(Call::kSerialOpen) || Stopped()) return kInvalidHandle;
  const Handle port = Current().serial->Open(name);
  if (port != kInvalidHandle) {
    platform::g_ports_open.fetch_add(1);
    platform::g_ports_opened.fetch_add(1);
  }
  if (tap::Listened()) tap::Open(name, port != kInvalidHandle);
  return port;
}
bool SerialClose(Handle port) {
  if (Injected(Call::kSerialClose) || !Current().serial->Close(port)) return false;
  platform::g_ports_open.fetch_sub(1);
  if (tap::Listened()) tap::Close();
  return true;
}
bool SerialGetSettings(Handle port, platform::SerialSettings* settings) {
  return !Injected(Call::kSerialGetSettings) && Current().serial->GetSettings(port, settings);
}
bool SerialSetSettings(Handle port, const platform::SerialSettings& settings) {
  const bool set =
      !Injected(Call::kSerialSetSettings) && Current().serial->SetSettings(port, settings);
  if (set) tap::Settings(settings);
  return set;
}
bool SerialGetTimeouts(Handle port, platform::SerialTimeouts* timeouts) {
  return !Injected(Call::kSerialGetTimeouts) && Current().serial->GetTimeouts(port, timeouts);
}
bool SerialSetTimeouts(Handle port, const platform::SerialTimeouts& timeouts) {
  return !Injected(Call::kSerialSetTimeouts) && Current().serial->SetTimeouts(port, timeouts);
}
bool SerialPurgeReceive(Handle port) {
  const bool purged = !Injected(Call::kSerialPurgeReceive) && Current().serial->PurgeReceive(port);
  if (purged && tap::Listened()) tap::Purge();
  return purged;
}
// After a stop request CTS reads as on, so that no wait for it lasts.
bool SerialGetModemStatus(Handle port, uint32_t* status) {
  if (Injected(Call::kSerialGetModemStatus)) return false;
  if (Stopped()) {
    *status = platform::kModemCtsOn;
  } else if (!Current().serial->GetModemStatus(port, status)) {
    return false;
  }
  if (tap::Listened()) tap::Cts((*status & platform::kModemCtsOn) != 0);
  return true;
}
bool SerialSetRts(Handle port, bool on) {
  const bool set =
      !Injected(Call::kSerialSetRts) && !Stopped() && Current().serial->SetRts(port, on);
  if (set && tap::Listened()) tap::Rts(on);
  return set;
}
bool SerialRead(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) {
  if (Injected(Call::kSerialRead)) return false;
  if (Stopped()) {
    *received = 0;
    return false;
  }
  if (tap::Listened()) tap::ReadBegins(count);
  if (!Current().serial->Read(port, buffer, count, received)) return false;
  if (tap::Listened()) tap::Read(buffer, *received, count);
  return true;
}
bool SerialWrite(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  if (Injected(Call::kSerialWrite)) return false;
  if (Stopped()) {
    *written = 0;
    return false;
  }
  if (!Current().serial->Write(port, bytes, count, written)) return false;
  if (tap::Listened()) tap::Write(bytes, *written, count);
  return true;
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
  const Handle key = Current().registry->OpenKey(path);
  if (key != kNullHandle) tap::RegistryKey(path, key);
  return key;
}
platform::RegistryResult RegistryQueryDword(Handle key, const char* name, uint32_t* value) {
  if (Injected(Call::kRegistryQuery)) return platform::RegistryResult::kNotFound;
  const platform::RegistryResult result = Current().registry->QueryDword(key, name, value);
  if (tap::Listened())
    tap::RegistryValue(
        key, name, {result, false, result == platform::RegistryResult::kOk ? *value : 0, nullptr});
  return result;
}
platform::RegistryResult RegistryQueryString(Handle key, const char* name, char16_t* buffer,
                                             uint32_t buffer_bytes) {
  if (Injected(Call::kRegistryQuery)) return platform::RegistryResult::kNotFound;
  const platform::RegistryResult result =
      Current().registry->QueryString(key, name, buffer, buffer_bytes);
  if (tap::Listened()) tap::RegistryValue(key, name, {result, true, 0, buffer});
  return result;
}
void RegistryCloseKey(Handle key) {
  Current().registry->CloseKey(key);
  tap::RegistryKeyClosed(key);
}

Handle CreateThread(platform::ThreadFunction function, void* argument) {
  // With an injected fault the function never runs, so anything it would have released through
  // argument is still the caller's.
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
  // An injected fault returns false at once, without waiting and without consuming a signal: an
  // event already set stays set for the next wait.
  return !Injected(Call::kWaitForEvent) && Current().threads->WaitForEvent(event);
}

void DebugPrint(const char* text) { Current().debug->Print(text); }
uint32_t RegisterWindowMessage(const char* name) {
  // 0 is also the backend's failure value, so callers need one test for both.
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
  // The mark lasts until this thread's next fallible call. After an injected SerialOpen failure, a
  // Sleep leaves kInjectedError in place, but a SetEvent that is let through replaces it with the
  // backend's code.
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
  // An injected fault leaves the library loaded, since the backend is not asked to free it.
  return !Injected(Call::kFreeLibrary) && Current().libraries->Free(library);
}

void* MapIoSpace(uint64_t physical_address, uint32_t size) {
  if (Injected(Call::kMapIoSpace)) return nullptr;
  void* window = Current().io->Map(physical_address, size);
  if (window != nullptr) tap::Map(physical_address, window);
  return window;
}
void UnmapIoSpace(void* window, uint32_t size) {
  Current().io->Unmap(window, size);
  tap::Unmap(window);
}
uint32_t IoRead32(void* window, uint32_t offset) { return Current().io->Read32(window, offset); }
void IoWrite32(void* window, uint32_t offset, uint32_t value) {
  Current().io->Write32(window, offset, value);
  if (tap::Listened()) tap::RegisterWrite(window, offset, 32, value);
}
void IoWrite16(void* window, uint32_t offset, uint16_t value) {
  Current().io->Write16(window, offset, value);
  if (tap::Listened()) tap::RegisterWrite(window, offset, 16, value);
}

bool CallsListened() { return tap::Listened(); }
void RecordCall(const platform::CallRecord& call) {
  if (tap::Listened()) tap::Call(call);
}

Handle DeviceOpen(const char* name) {
  if (Injected(Call::kDeviceOpen)) return kInvalidHandle;
  return Current().devices->Open(name);
}
bool DeviceIoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                     void* output, uint32_t output_bytes, uint32_t* bytes_returned) {
  // An injected fault sends no request to the device and leaves output and *bytes_returned
  // unwritten.
  return !Injected(Call::kDeviceIoControl) &&
         Current().devices->IoControl(device, code, input, input_bytes, output, output_bytes,
                                      bytes_returned);
}
bool DeviceClose(Handle device) {
  return !Injected(Call::kDeviceClose) && Current().devices->Close(device);
}

}  // namespace vyn::os

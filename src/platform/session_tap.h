// The tap: where the wrappers of os.h report what a session recording holds
// (session_events.h), and who hears it. Two observers may listen at once: a
// recording's file and a replay watching the driver it runs. With neither,
// a wrapper pays one load of a flag.
//
// The tap keeps what turns platform calls into the session's events: the
// port's speed, which window a register pointer lies in, which registry key
// a handle names, and CTS as last read, so that a driver polling CTS every
// millisecond gives a line only where the value changed (the read before a
// change and the first after each RTS change included).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/call_record.h"
#include "platform/platform.h"
#include "platform/session_events.h"

namespace vyn::platform {

// Installs the observers (nullptr: none); the tap then stamps every event
// with `clock`'s time. Each observer must outlive its installation.
void SetSessionRecorder(SessionObserver* recorder, Diagnostics* clock);
void SetSessionWatcher(SessionObserver* watcher, Diagnostics* clock);

namespace tap {

inline std::atomic<bool> g_listened{false};
inline bool Listened() { return g_listened.load(std::memory_order_relaxed); }

// What the wrappers report. The first group is kept whether or not anyone
// listens (they are rare, and a recording may start later).
void Settings(const SerialSettings& settings);
void Map(uint64_t physical_address, void* window);
void Unmap(void* window);
void RegistryKey(const char* path, Handle key);
void RegistryKeyClosed(Handle key);

void Open(const char* name, bool opened);
void Close();
void Write(const uint8_t* bytes, uint32_t written, uint32_t asked);
void ReadBegins(uint32_t asked);
void Read(const uint8_t* bytes, uint32_t received, uint32_t asked);
void Rts(bool on);
void Cts(bool on);
void Purge();
void RegisterWrite(void* window, uint32_t offset, uint8_t width, uint32_t value);
void RegistryValue(Handle key, const char* name, const SessionRegistryValue& value);
void Call(const CallRecord& call);

}  // namespace tap

}  // namespace vyn::platform

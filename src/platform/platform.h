// The seam between the driver and whatever it runs on. One interface per
// resource; a backend (the simulated terminal, or the Linux host) implements
// all of them and is installed once per process. Driver code never calls
// these directly: it calls the thin wrappers of os.h, which are also where
// fault injection hooks in.
//
// Conventions shared by every interface: a bool result is the system call's
// success; on failure the backend sets the value LastError() reports. Buffers
// are owned by the caller and never kept past the call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_facts.h"
#include "platform/failure_note.h"
#include "platform/handle.h"

namespace vyn::platform {

// ---- Time ---------------------------------------------------------------

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the system started; wraps at 2^32.
  virtual uint32_t TickCount() = 0;
  // Suspends the calling thread for at least `ms` milliseconds; 0 yields.
  virtual void Sleep(uint32_t ms) = 0;
  virtual int64_t PerformanceCounter() = 0;
  // Counts per second of PerformanceCounter; constant for the process.
  virtual int64_t PerformanceFrequency() = 0;
};

// ---- Serial ports -------------------------------------------------------

enum class Parity : uint8_t { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
enum class StopBits : uint8_t { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

// The line settings the driver reads, changes and writes back. Fields it does
// not name (flow control, special characters) stay with the backend.
struct SerialSettings {
  uint32_t baud_rate = 9600;
  uint8_t byte_size = 8;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool parity_check = false;
};

// Read: a read of n bytes ends when n bytes arrived, when
// multiplier * n + constant milliseconds passed since it began (0 and 0: no
// total limit), or when more than `read_interval_ms` passed between two
// bytes (0: no interval limit). Write: a write of n bytes may take at most
// multiplier * n + constant milliseconds to hand its bytes to the port
// (0 and 0: no limit); a timed-out write succeeds with fewer bytes written.
struct SerialTimeouts {
  uint32_t read_interval_ms = 0;
  uint32_t read_total_multiplier_ms = 0;
  uint32_t read_total_constant_ms = 0;
  uint32_t write_total_multiplier_ms = 0;
  uint32_t write_total_constant_ms = 0;
};

inline constexpr uint32_t kModemCtsOn = 0x10;

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens the port by its terminal name ("COM3:") for reading and writing,
  // not shared. kInvalidHandle on failure.
  virtual Handle Open(const char* name) = 0;
  virtual bool Close(Handle port) = 0;
  virtual bool GetSettings(Handle port, SerialSettings* settings) = 0;
  virtual bool SetSettings(Handle port, const SerialSettings& settings) = 0;
  virtual bool GetTimeouts(Handle port, SerialTimeouts* timeouts) = 0;
  virtual bool SetTimeouts(Handle port, const SerialTimeouts& timeouts) = 0;
  // Discards what was received and not read; the transmit side is untouched.
  virtual bool PurgeReceive(Handle port) = 0;
  // Modem line status; kModemCtsOn is set while CTS is on.
  virtual bool GetModemStatus(Handle port, uint32_t* status) = 0;
  virtual bool SetRts(Handle port, bool on) = 0;
  // Reads up to `count` bytes under the port's timeouts. A time-out is not a
  // failure: the call succeeds with *received < count.
  virtual bool Read(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) = 0;
  // Hands `count` bytes to the port; returns before they have left the line.
  virtual bool Write(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
};

// ---- Files (the port log) -----------------------------------------------

class Files {
 public:
  virtual ~Files() = default;
  // Opens for reading and writing, not shared, creating the file when it does
  // not exist. `name` is the terminal's path ("\VynPortLog.txt"); the backend
  // decides where that lives. kInvalidHandle on failure.
  virtual Handle OpenAlways(const char* name) = 0;
  virtual bool SeekToEnd(Handle file) = 0;
  virtual bool Write(Handle file, const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
  virtual bool Close(Handle file) = 0;
};

// ---- Registry -----------------------------------------------------------

enum class RegistryResult : uint8_t { kOk, kNotFound, kMoreData };

class Registry {
 public:
  virtual ~Registry() = default;
  // Keys are paths under HKEY_LOCAL_MACHINE ("Drivers\TALMO\Laser").
  virtual Handle OpenKey(const char* path) = 0;
  virtual RegistryResult QueryDword(Handle key, const char* name, uint32_t* value) = 0;
  // Copies the string value with its terminating zero into `buffer` of
  // `buffer_bytes` bytes. kMoreData when it does not fit (buffer untouched).
  virtual RegistryResult QueryString(Handle key, const char* name, char16_t* buffer,
                                     uint32_t buffer_bytes) = 0;
  virtual void CloseKey(Handle key) = 0;
};

// ---- Threads, events, locks ---------------------------------------------

using ThreadFunction = uint32_t (*)(void* argument);

class Threads {
 public:
  virtual ~Threads() = default;
  // Starts a thread at default priority. The returned handle only names the
  // thread; CloseThreadHandle does not stop it. kNullHandle on failure.
  virtual Handle CreateThread(ThreadFunction function, void* argument) = 0;
  virtual void CloseThreadHandle(Handle thread) = 0;
  // Unnamed auto-reset event, initially not signalled. kNullHandle on failure.
  virtual Handle CreateEvent() = 0;
  virtual bool SetEvent(Handle event) = 0;
  // Waits without time limit. False when the handle is not an event.
  virtual bool WaitForEvent(Handle event) = 0;
};

// ---- Debugger output, windows, system -----------------------------------

class DebugOutput {
 public:
  virtual ~DebugOutput() = default;
  // One line as the driver wrote it, "\r\n" included.
  virtual void Print(const char* text) = 0;
};

inline constexpr uint32_t kBroadcastWindow = 0xFFFF;
inline constexpr uint32_t kMessageBoxOk = 0x0;
inline constexpr uint32_t kMessageBoxTopmost = 0x40000;
inline constexpr int32_t kDialogOk = 1;
inline constexpr uint32_t kPlatformWindowsCe = 3;
inline constexpr uint32_t kPlatformWindowsNt = 2;

// A posted window message as a listener in the process sees it.
struct WindowMessage {
  uint32_t window;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

using MessageListener = std::function<void(const WindowMessage& message)>;

class System {
 public:
  virtual ~System() = default;
  // Registers a window message by name; the same name gives the same id.
  // 0 on failure.
  virtual uint32_t RegisterWindowMessage(const char* name) = 0;
  virtual bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) = 0;
  // Shows a message box and waits until it is closed; returns the button.
  virtual int32_t MessageBox(const char* text, const char* caption, uint32_t style) = 0;
  // The operating system's platform identifier (kPlatformWindowsCe, ...).
  virtual uint32_t PlatformId() = 0;
  // The error code of the calling thread's last failed call.
  virtual uint32_t LastError() = 0;

  // Not for the driver: how a program in the process (the command-line
  // tool, a test) sees what the driver posts, on whichever backend is
  // installed. The listener is called for every message posted from now on,
  // on the posting thread. Returns an id for RemoveMessageListener, or 0
  // when the backend takes no more listeners (a backend without listeners
  // takes none).
  virtual int AddMessageListener(MessageListener) { return 0; }
  virtual void RemoveMessageListener(int) {}
};

// ---- Libraries (the EEPROM library) -------------------------------------

using EepromReadFunction = int32_t (*)(uint32_t offset, uint32_t reserved, uint8_t* buffer,
                                       uint32_t count);

class Libraries {
 public:
  virtual ~Libraries() = default;
  virtual Handle Load(const char* file_name) = 0;
  // The entry point's address, or nullptr.
  virtual void* GetProcAddress(Handle library, const char* name) = 0;
  virtual bool Free(Handle library) = 0;
};

// ---- Physical windows ---------------------------------------------------

// Register windows are reached through Read/Write so that a backend can act on
// each access; RAM windows (event log, suspend marker) are plain memory that
// the driver reads and writes directly.
class IoSpace {
 public:
  virtual ~IoSpace() = default;
  // Maps `size` bytes of physical address space uncached. nullptr on failure.
  virtual void* Map(uint64_t physical_address, uint32_t size) = 0;
  virtual void Unmap(void* window, uint32_t size) = 0;
  virtual uint32_t Read32(void* window, uint32_t offset) = 0;
  virtual void Write32(void* window, uint32_t offset, uint32_t value) = 0;
  virtual void Write16(void* window, uint32_t offset, uint16_t value) = 0;
};

// ---- Device drivers (the board control driver) --------------------------

class Devices {
 public:
  virtual ~Devices() = default;
  // Opens a device driver by name ("QDX1:"). kInvalidHandle on failure.
  virtual Handle Open(const char* name) = 0;
  virtual bool IoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                         void* output, uint32_t output_bytes, uint32_t* bytes_returned) = 0;
  virtual bool Close(Handle device) = 0;
};

// ---- Diagnostics (for the programs beside the driver) -------------------

// What a backend tells a tool or a test about itself, whichever backend is
// installed; the driver never asks. Tools reach it through the functions of
// diagnostics.h, which also hold what every backend has alike (the stop
// request and the session recording, which act in the wrappers of os.h).
class Diagnostics {
 public:
  // ("backend", "host"), ("port", "/dev/ttyUSB0"), ...
  using Facts = std::vector<std::pair<std::string, std::string>>;

  virtual ~Diagnostics() = default;
  // Why resources failed, the first note of each kind, oldest first; empty
  // on a backend that knows no more than the driver's results.
  virtual std::vector<FailureNote> FailureNotes() = 0;
  virtual void ClearFailureNotes() = 0;
  // What a session recording begins with: the backend, the engine's port
  // and the settings that decide how it is driven.
  virtual Facts SessionFacts() = 0;
  // The time a session recording stamps its events with, in nanoseconds:
  // the backend's own (simulated time on the simulated terminal). Never goes
  // backwards; takes no lock a platform call may hold.
  virtual uint64_t NowNs() = 0;
  // What can be found out about the serial device at `path` (a device path
  // or a port's setting) without opening it. The kind is unknown on a
  // backend that cannot look.
  virtual DeviceFacts LookAtDevice(const std::string& path) {
    (void)path;
    return {};
  }
  // The program that drives the terminal whose windows live in `folder`
  // ("process 1234 (vynhw)"), or empty when none does or none can be told.
  virtual std::string TerminalHolder(const std::string& folder) {
    (void)folder;
    return "";
  }
};

// Everything a backend provides. The pointers stay valid while it is
// installed.
struct Backend {
  Clock* clock = nullptr;
  SerialPorts* serial = nullptr;
  Files* files = nullptr;
  Registry* registry = nullptr;
  Threads* threads = nullptr;
  DebugOutput* debug = nullptr;
  System* system = nullptr;
  Libraries* libraries = nullptr;
  IoSpace* io = nullptr;
  Devices* devices = nullptr;
  Diagnostics* diagnostics = nullptr;
};

// The backend in use. When none is installed, the first call chooses one from
// the process's settings (the simulated terminal unless they ask for the
// host). Returns a fully populated backend.
const Backend& Current();

// Installs a backend for the rest of the process, or until the next call;
// nullptr returns to choosing from the settings. Not safe while other threads
// use the platform.
void Install(const Backend* backend);

// The installed backend, or nullptr while the choice is left to the settings.
const Backend* Installed();

}  // namespace vyn::platform

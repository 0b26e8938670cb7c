// What a session recording holds, event by event (docs/sessions.md). The
// wrappers of os.h report each event through the tap (session_tap.h) to its
// observers: the recording's file (session_recording.h), or a replay that
// watches the driver it runs.
#pragma once

#include <cstdint>

#include "platform/call_record.h"
#include "platform/platform.h"

namespace vyn::platform {

enum class SessionEventKind : uint8_t {
  kFact,        // the session's head: `name` and `text` ("backend", "host")
  kCall,        // an export begins: `call`
  kReturn,      // an export returns: `call`
  kOpen,        // the serial port: `text` its name, `on` whether it opened
  kClose,       // the serial port closed
  kSpeed,       // the port's speed changed: `baud`
  kTx,          // bytes written: `bytes`, `count` of `asked`, at `baud`
  kRx,          // a read: `bytes`, `count` of `asked`, at `baud`, after `waited_ns`
  kRts,         // RTS set: `on`
  kCts,         // CTS as read: `on`
  kPurge,       // the receive buffer emptied
  kRegister,    // a register write: `base`, `offset`, `width`, `value`
  kRegistry,    // a registry value read: `text` the key, `name`, `registry`
  kLost,        // `count` events left out: the file's writer fell behind
  kReadBegins,  // a read of `asked` bytes starts (for a replay; not written in files)
};

// The name each kind has in the file, and back.
const char* SessionEventName(SessionEventKind kind);
bool FindSessionEventKind(const char* name, SessionEventKind* kind);

struct SessionRegistryValue {
  RegistryResult result = RegistryResult::kNotFound;  // kOk: found
  bool is_text = false;
  uint32_t dword = 0;
  const char16_t* text = nullptr;  // zero-terminated
};

struct SessionEvent {
  SessionEventKind kind;
  uint64_t time_ns = 0;  // on the backend's clock (Diagnostics::NowNs)
  uint32_t baud = 0;
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;
  uint32_t asked = 0;
  uint64_t waited_ns = 0;  // rx: from the read's start to its return
  bool on = false;
  const char* text = nullptr;
  const char* name = nullptr;
  uint64_t base = 0;
  uint32_t offset = 0;
  uint8_t width = 0;  // bits: 16 or 32
  uint32_t value = 0;
  SessionRegistryValue registry;
  const CallRecord* call = nullptr;
};

class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  // Called in the order of the events, one at a time, on the thread whose
  // platform call made the event. The event's pointers hold for the call.
  virtual void OnSessionEvent(const SessionEvent& event) = 0;
};

}  // namespace vyn::platform

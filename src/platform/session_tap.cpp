#include "platform/session_tap.h"

#include <cstring>
#include <mutex>

#include "platform/fast_thread_local.h"

namespace vyn::platform {

namespace {

// More than the terminal's five windows and the driver's keys open at once.
constexpr int kMostWindows = 8;
constexpr int kMostKeys = 8;
constexpr size_t kKeyPathBytes = 128;

struct KnownKey {
  Handle key = kNullHandle;
  char path[kKeyPathBytes] = {};
};

struct KnownWindowPointer {
  void* window = nullptr;
  uint64_t base = 0;
};

// The last CTS read, and whether it is in the session yet.
struct CtsRead {
  bool seen = false;
  bool on = false;
  bool reported = false;
  uint64_t time_ns = 0;
  bool rts_changed = true;  // since that read
};

struct Tap {
  std::mutex mutex;
  SessionObserver* recorder = nullptr;
  SessionObserver* watcher = nullptr;
  Diagnostics* clock = nullptr;
  uint32_t baud = 0;
  KnownWindowPointer windows[kMostWindows];
  KnownKey keys[kMostKeys];
  CtsRead cts;
};

// Never destroyed: a recording's exit handler may stop it after statics go.
Tap& TheTap() {
  static Tap* const tap = new Tap;
  return *tap;
}

// When the calling thread's read began, for how long it waited.
VYN_FAST_TLS thread_local uint64_t t_read_start_ns = 0;

uint64_t NowNs(const Tap& tap) { return tap.clock != nullptr ? tap.clock->NowNs() : 0; }

// Under the tap's lock.
void Tell(Tap& tap, SessionEvent& event, bool stamp = true) {
  if (stamp) event.time_ns = NowNs(tap);
  if (tap.recorder != nullptr) tap.recorder->OnSessionEvent(event);
  if (tap.watcher != nullptr) tap.watcher->OnSessionEvent(event);
}

bool Heard(const Tap& tap) { return tap.recorder != nullptr || tap.watcher != nullptr; }

// Installs one of the observers.
void Install(SessionObserver* Tap::*slot, SessionObserver* observer, Diagnostics* clock) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  tap.*slot = observer;
  if (observer != nullptr) tap.clock = clock;
  tap::g_listened.store(Heard(tap));
  tap.cts = CtsRead{};
}

// Tells the event with its time, under the lock, when anyone listens.
template <typename Fill>
void Report(SessionEventKind kind, Fill fill) {
  if (!tap::Listened()) return;
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  if (!Heard(tap)) return;
  SessionEvent event;
  event.kind = kind;
  fill(tap, event);
  Tell(tap, event);
}

// The physical base of a window the driver mapped; 0 for any other pointer.
uint64_t BaseOf(const Tap& tap, void* window) {
  for (const KnownWindowPointer& entry : tap.windows) {
    if (entry.window == window && window != nullptr) return entry.base;
  }
  return 0;
}

}  // namespace

void SetSessionRecorder(SessionObserver* recorder, Diagnostics* clock) {
  Install(&Tap::recorder, recorder, clock);
}

void SetSessionWatcher(SessionObserver* watcher, Diagnostics* clock) {
  Install(&Tap::watcher, watcher, clock);
}

namespace tap {

void Settings(const SerialSettings& settings) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  if (settings.baud_rate == tap.baud) return;
  tap.baud = settings.baud_rate;
  if (!Heard(tap)) return;
  SessionEvent event;
  event.kind = SessionEventKind::kSpeed;
  event.baud = tap.baud;
  Tell(tap, event);
}

void Map(uint64_t physical_address, void* window) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  // The latest mapping of a window stands for it: one made before by a
  // terminal that is gone may have been left unmapped.
  KnownWindowPointer* slot = nullptr;
  for (KnownWindowPointer& entry : tap.windows) {
    if (entry.base == physical_address || entry.window == window) {
      slot = &entry;
      break;
    }
    if (slot == nullptr && entry.window == nullptr) slot = &entry;
  }
  if (slot != nullptr) *slot = {window, physical_address};
}

void Unmap(void* window) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  for (KnownWindowPointer& entry : tap.windows) {
    if (entry.window == window) entry = {};
  }
}

void RegistryKey(const char* path, Handle key) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  for (KnownKey& entry : tap.keys) {
    if (entry.key == kNullHandle || entry.key == key) {
      entry.key = key;
      std::strncpy(entry.path, path, sizeof entry.path - 1);
      entry.path[sizeof entry.path - 1] = 0;
      return;
    }
  }
}

void RegistryKeyClosed(Handle key) {
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  for (KnownKey& entry : tap.keys) {
    if (entry.key == key) entry = {};
  }
}

// A port opened has the speed it is set to next.
void Open(const char* name, bool opened) {
  Report(SessionEventKind::kOpen, [&](Tap& tap, SessionEvent& event) {
    if (opened) tap.baud = 0;
    event.text = name;
    event.on = opened;
  });
}

void Close() {
  Report(SessionEventKind::kClose, [](Tap&, SessionEvent&) {});
}

void Write(const uint8_t* bytes, uint32_t written, uint32_t asked) {
  if (asked == 0) return;
  Report(SessionEventKind::kTx, [&](Tap& tap, SessionEvent& event) {
    event.baud = tap.baud;
    event.bytes = bytes;
    event.count = written;
    event.asked = asked;
  });
}

void ReadBegins(uint32_t asked) {
  Report(SessionEventKind::kReadBegins, [&](Tap& tap, SessionEvent& event) {
    t_read_start_ns = NowNs(tap);
    event.asked = asked;
  });
}

// A read that timed out with nothing is in the session too: the driver
// waited, and a replay counts its reads.
void Read(const uint8_t* bytes, uint32_t received, uint32_t asked) {
  Report(SessionEventKind::kRx, [&](Tap& tap, SessionEvent& event) {
    event.baud = tap.baud;
    event.bytes = bytes;
    event.count = received;
    event.asked = asked;
    const uint64_t now = NowNs(tap);
    event.waited_ns = now > t_read_start_ns ? now - t_read_start_ns : 0;
  });
}

void Rts(bool on) {
  Report(SessionEventKind::kRts, [&](Tap& tap, SessionEvent& event) {
    tap.cts.rts_changed = true;
    event.on = on;
  });
}

// A read like the one before it, with no RTS change between, says nothing
// new; it is kept back, and told only when the next read differs, so that
// the session shows the last read of the old value before each change.
void Cts(bool on) {
  if (!Listened()) return;
  Tap& tap = TheTap();
  std::lock_guard lock(tap.mutex);
  if (!Heard(tap)) return;
  CtsRead& last = tap.cts;
  const uint64_t now = NowNs(tap);
  const bool news = !last.seen || last.rts_changed || last.on != on;
  if (news && last.seen && !last.reported && !last.rts_changed) {
    SessionEvent before;
    before.kind = SessionEventKind::kCts;
    before.on = last.on;
    before.time_ns = last.time_ns;
    Tell(tap, before, false);
  }
  last = {true, on, news, now, false};
  if (!news) return;
  SessionEvent event;
  event.kind = SessionEventKind::kCts;
  event.on = on;
  event.time_ns = now;
  Tell(tap, event, false);
}

void Purge() {
  Report(SessionEventKind::kPurge, [](Tap&, SessionEvent&) {});
}

void RegisterWrite(void* window, uint32_t offset, uint8_t width, uint32_t value) {
  Report(SessionEventKind::kRegister, [&](Tap& tap, SessionEvent& event) {
    event.base = BaseOf(tap, window);
    event.offset = offset;
    event.width = width;
    event.value = value;
  });
}

void RegistryValue(Handle key, const char* name, const SessionRegistryValue& value) {
  Report(SessionEventKind::kRegistry, [&](Tap& tap, SessionEvent& event) {
    event.text = "?";
    for (const KnownKey& entry : tap.keys) {
      if (entry.key == key && key != kNullHandle) event.text = entry.path;
    }
    event.name = name;
    event.registry = value;
  });
}

void Call(const CallRecord& call) {
  Report(call.phase == CallPhase::kBegin ? SessionEventKind::kCall : SessionEventKind::kReturn,
         [&](Tap&, SessionEvent& event) { event.call = &call; });
}

}  // namespace tap

}  // namespace vyn::platform

/*
 * Joins the platform interfaces the driver calls to the simulated clock, line, board, files and
 * other parts that a Terminal owns. An adapter method that works on a part opens a Terminal::Call,
 * which takes the terminal's lock, then passes the request on and turns a refusal into an error
 * code kept for the calling thread. The end of a call wakes threads in WaitUntil. An optional
 * trace hooks into the line, the board and the clock, and reads the driver's event ring from
 * memory as calls begin. The constructor wires the adapters into backend_, which Install hands to
 * the platform layer.
 */
#include "terminal.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/fast_thread_local.h"
#include "platform/native.h"
#include "platform/session_recording.h"
#include "platform/settings.h"
#include "platform/std_threads.h"
#include "sim/scenario_file.h"
#include "sim/simulator_scope.h"

namespace vyn::sim {

namespace {

// System error codes the terminal's calls report, as on the terminal.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;

constexpr platform::Handle kEnginePortHandle = 0x500;

// Kept per thread, so a failure on one thread cannot replace the code another is about to read.
// Success does not reset it: it means something only right after a call that failed.
VYN_FAST_TLS thread_local uint32_t t_last_error = 0;

// Returns false so that an adapter can write `return Work() || Fail(code)`: the code is set only
// when the work itself returned false.
bool Fail(uint32_t error) {
  t_last_error = error;
  return false;
}

}  // namespace

// A held lock that wakes WaitUntil when the call is over. Every platform call
// pays for it, so it holds the lock itself rather than through a unique_lock.
class Terminal::Call {
 public:
  // Event records written to the ring since the last call are traced before this call can move the
  // clock, so they do not get a time the call itself has brought about.
  explicit Call(Terminal& t) : t_(t) {
    t_.mutex_.lock();
    if (t_.trace_ != nullptr) t_.TraceEventRecords();
  }
  // The engine mode is read while the lock is still held. The notice goes out after the unlock, so
  // that a woken waiter does not run straight into a lock this thread still has.
  ~Call() {
    if (t_.trace_ != nullptr) t_.TraceEngineMode();
    t_.mutex_.unlock();
    t_.NotifyChanged();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  Terminal& t_;
  // As a member it is set up before the constructor's body and ends after the destructor's, so
  // waiting for the lock and writing the trace count as simulator time too.
  SimulatorScope scope_;
};

namespace {

class ClockAdapter final : public platform::Clock {
 public:
  explicit ClockAdapter(Terminal& t) : t_(t) {}
  // Whole milliseconds, rounded down: 2,500,000 ns gives 2. The cast makes the count wrap to 0
  // after 2^32 ms, about 49.7 days, so elapsed time has to be taken as an unsigned difference.
  uint32_t TickCount() override {
    auto call = t_.BeginCall();
    return static_cast<uint32_t>(t_.clock().now_ns() / kNsPerMs);
  }
  // Moves simulated time with the lock held, so platform calls from other threads that need the
  // lock wait until the whole sleep has been simulated.
  void Sleep(uint32_t ms) override {
    auto call = t_.BeginCall();
    t_.clock().AdvanceBy(ms * kNsPerMs);
  }
  int64_t PerformanceCounter() override {
    auto call = t_.BeginCall();
    // Divides by the length of one tick instead of multiplying by the frequency, as that product
    // could outgrow 64 bits in a long session.
    return static_cast<int64_t>(t_.clock().now_ns() / (kNsPerSecond / kPerformanceFrequency));
  }
  int64_t PerformanceFrequency() override { return kPerformanceFrequency; }

 private:
  Terminal& t_;
};

class SerialAdapter final : public platform::SerialPorts {
 public:
  explicit SerialAdapter(Terminal& t) : t_(t) {}
  platform::Handle Open(const char* name) override {
    auto call = t_.BeginCall();
    if (std::strcmp(name, kEnginePortName) != 0) {
      Fail(kErrorFileNotFound);
      return platform::kInvalidHandle;
    }
    if (!t_.line().Open()) {
      // Access denied is what the system reports for a serial port that is already in use.
      Fail(kErrorAccessDenied);
      return platform::kInvalidHandle;
    }
    return kEnginePortHandle;
  }
  bool Close(platform::Handle port) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    t_.line().Close();
    return true;
  }
  bool GetSettings(platform::Handle port, platform::SerialSettings* settings) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    *settings = t_.line().settings();
    return true;
  }
  bool SetSettings(platform::Handle port, const platform::SerialSettings& settings) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    // Checked before the line sees the settings, so a refused call leaves the former ones in
    // force. A rate of 0 has no byte time, and the line's timing is built on that.
    if (settings.baud_rate == 0 || settings.byte_size < 5 || settings.byte_size > 8) {
      return Fail(kErrorInvalidParameter);
    }
    t_.line().SetSettings(settings);
    return true;
  }
  bool GetTimeouts(platform::Handle port, platform::SerialTimeouts* timeouts) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    *timeouts = t_.line().timeouts();
    return true;
  }
  bool SetTimeouts(platform::Handle port, const platform::SerialTimeouts& timeouts) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    t_.line().SetTimeouts(timeouts);
    return true;
  }
  bool PurgeReceive(platform::Handle port) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    t_.line().PurgeReceive();
    return true;
  }
  bool GetModemStatus(platform::Handle port, uint32_t* status) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    *status = t_.line().cts() ? platform::kModemCtsOn : 0;
    return true;
  }
  bool SetRts(platform::Handle port, bool on) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    t_.line().SetRts(on);
    return true;
  }
  // A time-out is no failure: the call returns true and the shortfall shows only in the received
  // count. The wait passes in simulated time within this one call, with the lock held throughout.
  bool Read(platform::Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    *received = t_.line().Read(buffer, count);
    return true;
  }
  bool Write(platform::Handle port, const uint8_t* bytes, uint32_t count,
             uint32_t* written) override {
    auto call = t_.BeginCall();
    if (!PortOpen(port)) return Fail(kErrorInvalidHandle);
    *written = t_.line().Write(bytes, count);
    return true;
  }

 private:
  // Each open hands out the same constant, so the number alone cannot tell a live handle from a
  // closed one; the line's own state decides.
  bool PortOpen(platform::Handle port) { return port == kEnginePortHandle && t_.line().is_open(); }
  Terminal& t_;
};

class FilesAdapter final : public platform::Files {
 public:
  explicit FilesAdapter(Terminal& t) : t_(t) {}
  platform::Handle OpenAlways(const char* name) override {
    auto call = t_.BeginCall();
    const platform::Handle file = t_.files().OpenAlways(name);
    // One code covers each refusal, be it a file that is already open or one that FailOpen has
    // marked.
    if (file == platform::kInvalidHandle) Fail(kErrorSharingViolation);
    return file;
  }
  bool SeekToEnd(platform::Handle file) override {
    auto call = t_.BeginCall();
    return t_.files().SeekToEnd(file) || Fail(kErrorInvalidHandle);
  }
  bool Write(platform::Handle file, const uint8_t* bytes, uint32_t count,
             uint32_t* written) override {
    auto call = t_.BeginCall();
    return t_.files().Write(file, bytes, count, written) || Fail(kErrorInvalidHandle);
  }
  bool Close(platform::Handle file) override {
    auto call = t_.BeginCall();
    return t_.files().Close(file) || Fail(kErrorInvalidHandle);
  }

 private:
  Terminal& t_;
};

class RegistryAdapter final : public platform::Registry {
 public:
  explicit RegistryAdapter(Terminal& t) : t_(t) {}
  platform::Handle OpenKey(const char* path) override {
    auto call = t_.BeginCall();
    return t_.registry().OpenKey(path);
  }
  // The outcome travels in the returned result, so the thread's last error stays as it was, unlike
  // in the file and port calls.
  platform::RegistryResult QueryDword(platform::Handle key, const char* name,
                                      uint32_t* value) override {
    auto call = t_.BeginCall();
    return t_.registry().QueryDword(key, name, value);
  }
  platform::RegistryResult QueryString(platform::Handle key, const char* name, char16_t* buffer,
                                       uint32_t buffer_bytes) override {
    auto call = t_.BeginCall();
    return t_.registry().QueryString(key, name, buffer, buffer_bytes);
  }
  void CloseKey(platform::Handle key) override {
    auto call = t_.BeginCall();
    t_.registry().CloseKey(key);
  }

 private:
  Terminal& t_;
};

class DebugAdapter final : public platform::DebugOutput {
 public:
  explicit DebugAdapter(Terminal& t) : t_(t) {}
  // Opens no call here because RecordDebugLine opens its own.
  void Print(const char* text) override { t_.RecordDebugLine(text); }

 private:
  Terminal& t_;
};

class SystemAdapter final : public platform::System {
 public:
  explicit SystemAdapter(Terminal& t) : t_(t) {}
  uint32_t RegisterWindowMessage(const char* name) override {
    auto call = t_.BeginCall();
    return t_.windows().RegisterWindowMessage(name);
  }
  bool PostMessage(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    auto call = t_.BeginCall();
    // The message is stamped with simulated time. The caller is told of success whatever the
    // window, as Post's outcome is not looked at.
    t_.windows().Post({t_.clock().now_ns(), window, message, wparam, lparam});
    return true;
  }
  int32_t MessageBox(const char* text, const char* caption, uint32_t style) override {
    auto call = t_.BeginCall();
    return t_.windows().ShowMessageBox({t_.clock().now_ns(), text, caption, style});
  }
  uint32_t PlatformId() override { return t_.scenario().platform_id; }
  // Reads only the calling thread's own variable, so it needs no lock.
  uint32_t LastError() override { return t_last_error; }
  int AddMessageListener(platform::MessageListener listener) override {
    auto call = t_.BeginCall();
    // An empty listener is not registered and gets 0 in place of a number. For others the wrapper
    // below drops the time stamp, which the platform's message type has no place for.
    if (!listener) return 0;
    return t_.windows().AddListener([listener = std::move(listener)](const PostedMessage& m) {
      listener({m.window, m.message, m.wparam, m.lparam});
    });
  }
  void RemoveMessageListener(int id) override {
    auto call = t_.BeginCall();
    t_.windows().RemoveListener(id);
  }

 private:
  Terminal& t_;
};

// The one library the terminal has: the EEPROM access library.
class LibrariesAdapter final : public platform::Libraries {
 public:
  explicit LibrariesAdapter(Terminal& t) : t_(t) {}
  platform::Handle Load(const char* file_name) override {
    auto call = t_.BeginCall();
    const platform::Handle library = t_.eeprom().Load(file_name);
    if (library == platform::kNullHandle) Fail(kErrorModNotFound);
    return library;
  }
  void* GetProcAddress(platform::Handle library, const char* name) override {
    auto call = t_.BeginCall();
    void* address = t_.eeprom().GetProcAddress(library, name);
    if (address == nullptr) Fail(kErrorProcNotFound);
    return address;
  }
  bool Free(platform::Handle library) override {
    auto call = t_.BeginCall();
    return t_.eeprom().Free(library) || Fail(kErrorInvalidHandle);
  }

 private:
  Terminal& t_;
};

// Register windows are the simulated board's; the two RAM windows are the
// board's too, unless the scenario names a memory folder: then they are the
// native backend's files there, which outlive the process.
class IoAdapter final : public platform::IoSpace {
 public:
  explicit IoAdapter(Terminal& t) : t_(t) {
    const std::string& folder = t.scenario().memory_folder;
    if (folder.empty()) return;
    ram_files_ = platform::native::MakeWindowFiles(folder);
  }
  void* Map(uint64_t physical_address, uint32_t size) override {
    auto call = t_.BeginCall();
    // A mapping the scenario wants to fail skips the files and goes to the board, so that the
    // scripted failure holds with a memory folder as well.
    if (ram_files_ != nullptr && IsRamWindow(physical_address) &&
        !t_.board().MappingFails(physical_address)) {
      void* window = ram_files_->Map(physical_address, size);
      if (window != nullptr) ram_windows_.insert(window);
      return window;
    }
    return t_.board().Map(physical_address, size);
  }
  void Unmap(void* window, uint32_t size) override {
    auto call = t_.BeginCall();
    // The erase both asks and forgets: a count of 1 means the window came from the files, 0 that
    // it is the board's. Forgetting matters because the address may later be handed out again for
    // a window of the other kind.
    if (ram_windows_.erase(window) != 0) {
      ram_files_->Unmap(window, size);
      return;
    }
    t_.board().Unmap(window, size);
  }
  uint32_t Read32(void* window, uint32_t offset) override {
    auto call = t_.BeginCall();
    return t_.board().Read32(window, offset);
  }
  void Write32(void* window, uint32_t offset, uint32_t value) override {
    auto call = t_.BeginCall();
    t_.board().Write32(window, offset, value);
  }
  void Write16(void* window, uint32_t offset, uint16_t value) override {
    auto call = t_.BeginCall();
    t_.board().Write16(window, offset, value);
  }

 private:
  static bool IsRamWindow(uint64_t base) {
    return base == kEventLogRamBase || base == kSuspendRamBase;
  }

  Terminal& t_;
  std::unique_ptr<platform::IoSpace> ram_files_;
  // Addresses that ram_files_ gave out and that are still mapped; it can hold entries only when
  // ram_files_ exists.
  std::set<void*> ram_windows_;
};

class DevicesAdapter final : public platform::Devices {
 public:
  explicit DevicesAdapter(Terminal& t) : t_(t) {}
  platform::Handle Open(const char* name) override {
    auto call = t_.BeginCall();
    const platform::Handle device = t_.control().Open(name);
    if (device == platform::kInvalidHandle) Fail(kErrorFileNotFound);
    return device;
  }
  bool IoControl(platform::Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                 void*, uint32_t, uint32_t* bytes_returned) override {
    auto call = t_.BeginCall();
    // Cleared before the request is tried, so the caller finds a defined count on failure too. No
    // output is produced, which is why the output buffer is ignored.
    if (bytes_returned != nullptr) *bytes_returned = 0;
    return t_.control().IoControl(device, t_.clock().now_ns(), code, input, input_bytes) ||
           Fail(kErrorInvalidHandle);
  }
  bool Close(platform::Handle device) override {
    auto call = t_.BeginCall();
    return t_.control().Close(device) || Fail(kErrorInvalidHandle);
  }

 private:
  Terminal& t_;
};

// The simulated terminal has nothing to add to the driver's results: every
// resource it stands for either works or fails as its scenario says. Its
// sessions run on simulated time.
class DiagnosticsAdapter final : public platform::Diagnostics {
 public:
  explicit DiagnosticsAdapter(Terminal& t) : t_(t) {}
  std::vector<platform::FailureNote> FailureNotes() override { return {}; }
  void ClearFailureNotes() override {}
  Facts SessionFacts() override { return {{"backend", "sim"}, {"port", "simulated"}}; }
  // Goes through Terminal::now_ns, which opens no Call, so asking for the time neither feeds the
  // trace nor wakes a waiter.
  uint64_t NowNs() override { return t_.now_ns(); }

 private:
  Terminal& t_;
};

}  // namespace

namespace {

// The engine keeps its records as the terminal does.
engine::EngineScenario EngineScenarioOf(const Scenario& scenario) {
  // Works on a copy, in which the terminal's limit replaces whatever limit the engine's part of
  // the scenario held.
  engine::EngineScenario engine = scenario.engine;
  engine.record_limit = scenario.record_limit;
  return engine;
}

// The scenario with its record limit within what the records take.
Scenario Bounded(Scenario scenario) {
  scenario.record_limit = BoundedRecordLimit(scenario.record_limit);
  return scenario;
}

}  // namespace

// IoAdapter reads the scenario while it is being built, so this may be created only once scenario_
// is set; the other adapters just keep the reference.
struct Terminal::Adapters {
  explicit Adapters(Terminal& t)
      : clock(t),
        serial(t),
        files(t),
        registry(t),
        debug(t),
        system(t),
        libraries(t),
        io(t),
        devices(t),
        diagnostics(t) {}
  ClockAdapter clock;
  SerialAdapter serial;
  FilesAdapter files;
  RegistryAdapter registry;
  DebugAdapter debug;
  SystemAdapter system;
  LibrariesAdapter libraries;
  IoAdapter io;
  DevicesAdapter devices;
  DiagnosticsAdapter diagnostics;
};

// The initialisers lean on one another: scenario_ has to come first, then clock_, then line_ and
// board_, then engine_port_. C++ follows the order of declaration in the class and not this list,
// so moving a member there can break construction.
Terminal::Terminal(const Scenario& scenario)
    : scenario_(Bounded(scenario)),
      clock_(scenario_.start_time_ns),
      line_(clock_),
      board_(clock_),
      eeprom_(scenario_.eeprom),
      debug_lines_(scenario_.record_limit),
      engine_port_(
          std::make_unique<EnginePort>(clock_, line_, board_, EngineScenarioOf(scenario_))),
      adapters_(std::make_unique<Adapters>(*this)) {
  // The engine and the debug lines got the limit when they were built; the remaining record
  // keepers get it here, already bounded.
  line_.SetRecordLimit(scenario_.record_limit);
  board_.SetRecordLimit(scenario_.record_limit);
  control_.SetRecordLimit(scenario_.record_limit);
  windows_.SetRecordLimit(scenario_.record_limit);
  control_.SetPresent(scenario_.control_driver_present);
  Adapters& a = *adapters_;
  // These are plain pointers into adapters_, so backend_ must not be used once the terminal is
  // gone.
  backend_.clock = &a.clock;
  backend_.serial = &a.serial;
  backend_.files = &a.files;
  backend_.registry = &a.registry;
  // Threads are the process's real ones; they are not simulated.
  backend_.threads = &platform::ProcessThreads();
  backend_.debug = &a.debug;
  backend_.system = &a.system;
  backend_.libraries = &a.libraries;
  backend_.io = &a.io;
  backend_.devices = &a.devices;
  backend_.diagnostics = &a.diagnostics;
  // Comes last because starting a trace reads the levels of the line, the board and the engine. A
  // trace that cannot start is reported, and the terminal goes on without one.
  if (!scenario.trace_file.empty()) {
    std::string error;
    if (!StartTrace(scenario.trace_file, &error))
      std::fprintf(stderr, "vynhw: trace %s\n", error.c_str());
  }
}

namespace {

// The event ring as the driver lays it out in the event log window.
constexpr uint32_t kEventRingOffset = 0x4000;
constexpr uint32_t kEventRecordWords = 8;
// Slot 0 holds no record: its first word is the number of the slot written last. Records fill
// slots 1 to 255 and then start again at 1.
constexpr uint32_t kLastEventSlot = 255;

// A slot is 8 words of 4 bytes, so slot 3 begins at 0x4000 + 3 * 32 = 0x4060 in the window.
const uint32_t* EventSlot(const uint8_t* window, uint32_t slot) {
  return reinterpret_cast<const uint32_t*>(window + kEventRingOffset +
                                           slot * kEventRecordWords * sizeof(uint32_t));
}

}  // namespace

bool Terminal::StartTrace(const std::string& path, std::string* error) {
  auto lock = Lock();
  // The running trace ends before the new one is created, so a failure below leaves no trace at
  // all. StopTrace takes the lock a second time, so the lock must allow that to the thread holding
  // it.
  StopTrace();
  trace_ = VcdTrace::Create(path, error);
  if (trace_ == nullptr) return false;
  const uint64_t now = clock_.now_ns();
  // The probes tell of changes only, so the levels in force at the start have to be written out
  // once, or a signal would have no value until it first moved.
  for (const auto& [line, signal] : {std::pair{BoardLine::kEnginePower, TraceSignal::kEnginePower},
                                     std::pair{BoardLine::kEngineLineA, TraceSignal::kEngineLineA},
                                     std::pair{BoardLine::kEngineLineB, TraceSignal::kEngineLineB},
                                     std::pair{BoardLine::kTrigger, TraceSignal::kTrigger}}) {
    trace_->SetLevel(signal, board_.LineHigh(line), now);
  }
  trace_->SetLevel(TraceSignal::kRts, line_.rts(), now);
  trace_->SetLevel(TraceSignal::kCts, line_.cts(), now);
  // A serial data line rests high and a start bit pulls it low, so a low level here would look
  // like the beginning of a byte.
  for (const TraceSignal idle_high :
       {TraceSignal::kTxd, TraceSignal::kRxd, TraceSignal::kTxd9600, TraceSignal::kRxd9600,
        TraceSignal::kTxd115200, TraceSignal::kRxd115200}) {
    trace_->SetLevel(idle_high, true, now);
  }
  TraceEngineMode();
  const uint8_t* events = board_.Memory(kEventLogRamBase);
  // Records already in the ring are passed over: with 7 in slot 0, the first one traced is slot 8.
  // Without a window the count starts at 0, which makes slot 1 the first.
  traced_event_slot_ = events == nullptr ? 0 : EventSlot(events, 0)[0];
  line_.SetProbe(trace_.get());
  board_.SetProbe(trace_.get());
  // A long read or sleep can take the engine through several modes, so the mode is sampled after
  // clock events and not just when the call ends.
  clock_.SetAfterEvent({[](void* t) { static_cast<Terminal*>(t)->TraceEngineMode(); }, this});
  return true;
}

// Catches up from the slot traced last to the one slot 0 names, wrapping on the way: from 254 to 2
// it traces 255, 1 and 2. It uses trace_ unchecked, so callers make sure there is one, and they
// hold the lock.
void Terminal::TraceEventRecords() noexcept {
  const uint8_t* window = board_.Memory(kEventLogRamBase);
  if (window == nullptr) return;
  const uint32_t last = EventSlot(window, 0)[0];
  // 0 means nothing has been written yet. Neither 0 nor a number above 255 is ever reached by the
  // stepping below, so the loop would not end on such a value.
  if (last == 0 || last > kLastEventSlot) return;
  while (traced_event_slot_ != last) {
    traced_event_slot_ = traced_event_slot_ >= kLastEventSlot ? 1 : traced_event_slot_ + 1;
    uint32_t words[kEventRecordWords];
    std::memcpy(words, EventSlot(window, traced_event_slot_), sizeof words);
    trace_->OnEventRecord(words, clock_.now_ns());
  }
}

void Terminal::StopTrace() {
  auto lock = Lock();
  if (trace_ == nullptr) return;
  // Picks up the records written since the last call while there is still a trace to take them.
  TraceEventRecords();
  // The line and the board hold plain pointers to the trace, so they must let go of it before it
  // is destroyed.
  line_.SetProbe(nullptr);
  board_.SetProbe(nullptr);
  clock_.SetAfterEvent({nullptr, nullptr});
  trace_.reset();
}

void Terminal::TraceEngineMode() noexcept {
  if (trace_ != nullptr)
    trace_->SetText(TraceSignal::kEngineMode, engine().ModeName(), clock_.now_ns());
}

Terminal::~Terminal() {
  // The order matters: the recording is tied to the diagnostics adapter, so it stops while that
  // still exists. The backend is taken out only if it is this terminal's, so that another one
  // installed since stays in place.
  platform::StopSessionRecordingOf(adapters_->diagnostics);
  StopTrace();
  if (platform::Installed() == &backend_) platform::Install(nullptr);
}

// Call can be neither copied nor moved. Returning it unnamed builds it directly in the caller's
// variable, so the lock is taken once and held until that variable goes out of scope.
Terminal::Call Terminal::BeginCall() { return Call(*this); }

void Terminal::WakeWaiters() noexcept { changed_.notify_all(); }

void Terminal::RecordDebugLine(const char* text) {
  // A full call and not just the lock, so that a thread in WaitUntil wakes to look for the new
  // line.
  auto call = BeginCall();
  debug_lines_.Add(text);
  if (trace_ != nullptr) trace_->SetText(TraceSignal::kDebug, text, clock_.now_ns());
  if (scenario_.echo_debug) std::fputs(text, stderr);
}

void Terminal::Install() { platform::Install(&backend_); }

uint64_t Terminal::now_ns() const {
  auto lock = Lock();
  return clock_.now_ns();
}

// Returns a copy made under the lock, so the caller can walk through it while the driver goes on
// printing.
std::vector<std::string> Terminal::debug_lines() const {
  auto lock = Lock();
  return debug_lines_.entries();
}

void Terminal::ClearDebugLines() {
  auto lock = Lock();
  debug_lines_.clear();
}

bool Terminal::WaitUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
  // Counted before the lock is taken, so the count already shows this waiter when a call that
  // follows the first check ends.
  ++waiters_;
  std::unique_lock<CallLock> lock(mutex_);
  // The condition is checked before the first sleep, at each wake and once more at the time-out,
  // with the lock held each time; the lock is free while the thread sleeps. The time-out runs in
  // real time, not simulated time.
  const bool met = changed_.wait_for(lock, timeout, condition);
  --waiters_;
  return met;
}

namespace {

struct ProcessScenario {
  Scenario scenario;
  std::string problem;
};

const ProcessScenario& LoadedProcessScenario() {
  // A local static is set up once, even when several threads get here together, so the settings
  // are read and their errors printed a single time.
  static const ProcessScenario loaded = [] {
    ProcessScenario out;
    std::vector<std::string> errors;
    out.scenario = ScenarioFromSettings(platform::ProcessSettings(), &errors);
    for (const std::string& error : errors) {
      std::fprintf(stderr, "vynhw: scenario %s\n", error.c_str());
    }
    // Only the first error is kept for DefaultScenarioProblem. The scenario stays usable alongside
    // it, and DefaultTerminal is built from it without looking at the problem.
    if (!errors.empty()) out.problem = "scenario " + errors.front();
    return out;
  }();
  return loaded;
}

}  // namespace

const std::string& DefaultScenarioProblem() { return LoadedProcessScenario().problem; }

Terminal& DefaultTerminal() {
  static Terminal terminal{LoadedProcessScenario().scenario};
  // The static's initialiser makes the load run once, before the first caller gets the terminal;
  // later calls leave alone what tests have set since. Nothing is installed here: that takes a
  // call to Install.
  static const bool registry_loaded = [] {
    terminal.registry().Load(platform::ProcessSettings());
    return true;
  }();
  (void)registry_loaded;
  return terminal;
}

}  // namespace vyn::sim

#include "replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "interface/driver_reset.h"
#include "line_pieces.h"
#include "platform/diagnostics.h"
#include "platform/registry_store.h"
#include "platform/session_tap.h"
#include "platform/session_text.h"
#include "replay_exports.h"
#include "serial/serial_port.h"
#include "sim/session_peer.h"
#include "sim/terminal.h"

namespace vyn::cli {

namespace {

using platform::RecordedEvent;
using platform::RecordedSession;
using platform::SessionEvent;
using Kind = platform::SessionEventKind;

constexpr uint64_t kNsPerMs = 1'000'000;

// What an engine-side event is timed from: the driver's act of that kind
// with that number (counted from 0), or the replay's start.
enum class AnchorKind : uint8_t { kStart, kCall, kWrite, kLines, kRts, kEmptied, kRead };

struct AnchorKey {
  AnchorKind kind;
  size_t ordinal;
  bool operator<(const AnchorKey& other) const {
    return kind != other.kind ? kind < other.kind : ordinal < other.ordinal;
  }
};

struct Anchor {
  AnchorKey key;
  uint64_t time_ns;
};

struct EngineAction {
  const RecordedEvent* event;  // rx or cts
  uint64_t delay_ns;           // after the anchor: when it is done (bytes: has arrived)
  bool joins_next = false;     // bytes that go on the line as one run with the next
};

// The session taken apart for a replay: the driver's acts by kind, in order,
// and the engine's answers by what they are timed from.
struct Plan {
  std::vector<const RecordedEvent*> calls;
  std::vector<const RecordedEvent*> returns;  // of each call; nullptr: none recorded
  std::vector<const RecordedEvent*> writes;
  std::vector<const RecordedEvent*> registers;
  std::vector<const RecordedEvent*> rts;
  std::map<AnchorKey, std::vector<EngineAction>> actions;
};

bool IsLineWrite(const RecordedEvent& event) { return !event.lines.empty(); }

uint64_t WireNs(const RecordedEvent& read) {
  return read.bytes.size() * sim::SerialLine::ByteTimeNs(read.baud);
}

// When each read's last byte must have arrived: when the read returned (a
// read that came back short, its interval time-out before), and no later
// than the bytes after it, back to back, allow; but not before a read that
// waited for nothing ended, which would have taken them (a pseudo-terminal
// delivers a run at once, so the gap before it says more than the line's
// pace).
std::vector<uint64_t> ArrivalsOf(const std::vector<const RecordedEvent*>& reads) {
  constexpr uint64_t kIntervalNs = uint64_t{kReadIntervalTimeoutMs} * kNsPerMs;
  std::vector<uint64_t> arrivals(reads.size());
  for (size_t i = reads.size(); i-- > 0;) {
    const RecordedEvent& read = *reads[i];
    if (read.bytes.empty()) continue;
    const bool short_read = read.asked > read.bytes.size();
    uint64_t at = read.time_ns - (short_read ? std::min(kIntervalNs, read.time_ns) : 0);
    for (size_t next = i + 1; next < reads.size(); ++next) {
      if (reads[next]->bytes.empty()) continue;
      at = std::min(at, arrivals[next] - std::min(arrivals[next], WireNs(*reads[next])));
      break;
    }
    arrivals[i] = at;
  }
  uint64_t nothing_until = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    const RecordedEvent& read = *reads[i];
    if (read.bytes.empty()) {
      nothing_until = read.time_ns;
    } else {
      arrivals[i] = std::max(arrivals[i], std::min(read.time_ns, nothing_until + WireNs(read)));
    }
  }
  return arrivals;
}

Plan MakePlan(const RecordedSession& session) {
  Plan plan;
  std::vector<const RecordedEvent*> reads;
  for (const RecordedEvent& event : session.events) {
    if (event.kind == Kind::kRx) reads.push_back(&event);
  }
  const std::vector<uint64_t> arrivals = ArrivalsOf(reads);
  size_t read = 0;
  // The driver's acts that bytes are timed from, so far: each read's bytes
  // from the last one before they had to be on their way.
  std::vector<Anchor> bytes_from = {{{AnchorKind::kStart, 0}, 0}};
  Anchor cts_from{{AnchorKind::kStart, 0}, 0};
  size_t line_writes = 0;
  // The port's receive buffer emptied (purged, or the port opened), and where
  // in bytes_from the last time was.
  size_t emptied = 0;
  size_t floor = 0;
  // Just after the last CTS read since cts_from (0: none yet), for a change
  // to come after it.
  uint64_t cts_floor_ns = 0;
  std::vector<size_t> open_calls;
  const RecordedEvent* previous_read = nullptr;
  uint64_t previous_arrival = 0;
  Anchor run_from = bytes_from.front();
  for (const RecordedEvent& event : session.events) {
    switch (event.kind) {
      case Kind::kCall:
        bytes_from.push_back({{AnchorKind::kCall, plan.calls.size()}, event.time_ns});
        cts_from = bytes_from.back();
        cts_floor_ns = 0;
        open_calls.push_back(plan.calls.size());
        plan.calls.push_back(&event);
        plan.returns.push_back(nullptr);
        break;
      case Kind::kReturn:
        for (size_t i = open_calls.size(); i-- > 0;) {
          if (plan.calls[open_calls[i]]->name != event.name) continue;
          plan.returns[open_calls[i]] = &event;
          open_calls.erase(open_calls.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
        break;
      case Kind::kTx:
        bytes_from.push_back({{AnchorKind::kWrite, plan.writes.size()}, event.time_ns});
        plan.writes.push_back(&event);
        break;
      // What came before is gone: the bytes read after must come after.
      case Kind::kPurge:
      case Kind::kOpen:
        bytes_from.push_back({{AnchorKind::kEmptied, emptied++}, event.time_ns});
        floor = bytes_from.size() - 1;
        break;
      case Kind::kRegister:
        plan.registers.push_back(&event);
        if (IsLineWrite(event)) {
          bytes_from.push_back({{AnchorKind::kLines, line_writes++}, event.time_ns});
          cts_from = bytes_from.back();
          cts_floor_ns = 0;
        }
        break;
      case Kind::kRts:
        cts_from = {{AnchorKind::kRts, plan.rts.size()}, event.time_ns};
        cts_floor_ns = 0;
        plan.rts.push_back(&event);
        break;
      case Kind::kRx: {
        const size_t ordinal = read++;
        if (event.bytes.empty()) break;  // a read that waited for nothing
        const uint64_t arrival = arrivals[ordinal];
        const uint64_t leaves = arrival - std::min(arrival, WireNs(event));
        // Back to back with the read before: one run of the engine's, which
        // goes as one, timed from the act the run is timed from.
        const bool joins = previous_read != nullptr && previous_read->baud == event.baud &&
                           previous_arrival + WireNs(event) == arrival;
        if (!joins) {
          size_t from = bytes_from.size() - 1;
          while (from > floor && bytes_from[from].time_ns > leaves) --from;
          run_from = bytes_from[from];
          // Bytes that came while the read waited, and answer no act of the
          // driver's in its call (a barcode after the trigger pull): timed
          // from the read's start, which the driver may reach later than in
          // the session, its own work before the read being slower there.
          const uint64_t started = event.time_ns - std::min(event.time_ns, event.waited_ns);
          size_t before = bytes_from.size() - 1;
          while (before > floor && bytes_from[before].time_ns > started) --before;
          if (event.waited_ns > 0 && arrival > started &&
              bytes_from[before].key.kind == AnchorKind::kCall) {
            run_from = {{AnchorKind::kRead, ordinal}, started};
          }
        }
        std::vector<EngineAction>& actions = plan.actions[run_from.key];
        if (joins) actions.back().joins_next = true;
        actions.push_back({&event, arrival - std::min(arrival, run_from.time_ns)});
        previous_read = &event;
        previous_arrival = arrival;
        break;
      }
      case Kind::kCts: {
        const uint64_t after = std::max(cts_floor_ns, cts_from.time_ns);
        plan.actions[cts_from.key].push_back({&event, after - cts_from.time_ns});
        cts_floor_ns = event.time_ns + 1;
        break;
      }
      default:
        break;
    }
  }
  return plan;
}

// A replayed event as the session file would have it.
RecordedEvent AsRecorded(const SessionEvent& event) {
  platform::StringOut line;
  platform::WriteSessionLine(event, 0, line);
  RecordedEvent recorded;
  std::string problem;
  std::string text = line.text();
  if (!text.empty()) text.pop_back();  // the newline
  platform::ParseSessionLine(text, &recorded, &problem);
  return recorded;
}

// The name of the driver's packet, as the tools name what is on the line.
std::string PacketName(const std::vector<uint8_t>& bytes) {
  const std::vector<LinePiece> pieces = SplitLine(bytes.data(), bytes.size(), LineSide::kHost);
  return pieces.empty() ? "no bytes" : pieces.front().name;
}

std::string ByteText(const std::vector<uint8_t>& bytes, size_t at) {
  if (at >= bytes.size()) return "nothing";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", bytes[at]);
  return text;
}

// Watches the replayed driver through the session tap: holds each act
// against the session's, and times the engine's answers from it.
class Watcher final : public platform::SessionObserver {
 public:
  Watcher(const Plan& plan, sim::Terminal& terminal, sim::SessionPeer& peer)
      : plan_(plan), terminal_(terminal), peer_(peer) {}

  void Start(uint64_t now_ns) { Answer({AnchorKind::kStart, 0}, now_ns); }

  void OnSessionEvent(const SessionEvent& event) override {
    switch (event.kind) {
      case Kind::kCall:
        Answer({AnchorKind::kCall, calls_++}, event.time_ns);
        break;
      case Kind::kReturn:
        last_return_ = AsRecorded(event);
        break;
      case Kind::kTx:
        CheckWrite(AsRecorded(event), event.time_ns);
        break;
      case Kind::kPurge:
      case Kind::kOpen:
        Answer({AnchorKind::kEmptied, emptied_++}, event.time_ns);
        break;
      case Kind::kReadBegins:
        Answer({AnchorKind::kRead, reads_++}, event.time_ns, ReadLimitNs(event.asked));
        break;
      case Kind::kRegister:
        CheckRegister(AsRecorded(event), event.time_ns);
        break;
      case Kind::kRts:
        CheckRts(event.on, event.time_ns);
        break;
      case Kind::kSpeed: {
        auto lock = terminal_.Lock();
        peer_.Listen(event.baud);
        break;
      }
      default:
        break;
    }
  }

  // The return of the call just made, as the session file would have it.
  std::optional<RecordedEvent> TakeReturn() { return std::exchange(last_return_, std::nullopt); }

  void Diverge(std::string what, std::string message, int line) {
    if (divergence_.found) return;
    divergence_ = {true, std::move(what), std::move(message), line};
    // The export under way returns within moments.
    requested_stop_ = !platform::StopRequested();
    platform::RequestStop();
  }
  // Whether the stop request in force is the replay's own.
  bool requested_stop() const { return requested_stop_; }

  // Packets the session has that the driver never sent.
  void CheckEnd() {
    if (writes_ >= plan_.writes.size()) return;
    const RecordedEvent& missing = *plan_.writes[writes_];
    Diverge("packet",
            "packet " + std::to_string(writes_ + 1) + " from the driver (" +
                PacketName(missing.bytes) + "): in the session, never sent",
            missing.line);
  }

  const ReplayDivergence& divergence() const { return divergence_; }
  uint32_t packets() const { return static_cast<uint32_t>(writes_); }

 private:
  void CheckWrite(const RecordedEvent& sent, uint64_t now_ns) {
    const size_t number = writes_++;
    const std::string head = "packet " + std::to_string(number + 1) + " from the driver (";
    if (number >= plan_.writes.size()) {
      Diverge("packet", head + PacketName(sent.bytes) + "): not in the session", 0);
      return;
    }
    const RecordedEvent& recorded = *plan_.writes[number];
    const std::string name = head + PacketName(sent.bytes) + "): ";
    if (sent.baud != recorded.baud) {
      Diverge("packet",
              name + "sent at " + std::to_string(sent.baud) + " bit/s, recorded at " +
                  std::to_string(recorded.baud),
              recorded.line);
      return;
    }
    const size_t longer = std::max(sent.bytes.size(), recorded.bytes.size());
    for (size_t i = 0; i < longer; ++i) {
      if (i < sent.bytes.size() && i < recorded.bytes.size() &&
          sent.bytes[i] == recorded.bytes[i]) {
        continue;
      }
      Diverge("packet",
              name + "byte " + std::to_string(i) + " recorded " + ByteText(recorded.bytes, i) +
                  ", sent " + ByteText(sent.bytes, i),
              recorded.line);
      return;
    }
    Answer({AnchorKind::kWrite, number}, now_ns);
  }

  void CheckRegister(const RecordedEvent& written, uint64_t now_ns) {
    const size_t number = registers_++;
    const std::string head = "register write " + std::to_string(number + 1) + ": ";
    if (number >= plan_.registers.size()) {
      Diverge("register write", head + written.text + " is not in the session", 0);
      return;
    }
    const RecordedEvent& recorded = *plan_.registers[number];
    if (written.text != recorded.text) {
      Diverge("register write", head + "recorded " + recorded.text + ", written " + written.text,
              recorded.line);
      return;
    }
    if (IsLineWrite(recorded)) Answer({AnchorKind::kLines, line_writes_++}, now_ns);
  }

  void CheckRts(bool on, uint64_t now_ns) {
    const size_t number = rts_++;
    const std::string head = "RTS change " + std::to_string(number + 1) + ": ";
    if (number >= plan_.rts.size()) {
      Diverge("RTS change", head + "not in the session", 0);
      return;
    }
    const RecordedEvent& recorded = *plan_.rts[number];
    if (recorded.on != on) {
      Diverge("RTS change",
              head + "recorded " + (recorded.on ? "on" : "off") + ", set " + (on ? "on" : "off"),
              recorded.line);
      return;
    }
    Answer({AnchorKind::kRts, number}, now_ns);
  }

  // Puts the engine's answers timed from this act on their way: CTS values,
  // and the bytes of the reads, each to have arrived when the plan says,
  // those that met as one run of the engine's sent as one.
  // Bytes timed from a read's start come within its time limit (`limit_ns`
  // from now): a loaded host may have let the session's read run late.
  void Answer(AnchorKey key, uint64_t now_ns, uint64_t limit_ns = kNoLimit) {
    if (divergence_.found) return;
    const auto found = plan_.actions.find(key);
    if (found == plan_.actions.end()) return;
    auto lock = terminal_.Lock();
    const uint64_t first_ns = found->second.front().delay_ns;
    const uint64_t latest_ns = limit_ns > kWithin ? limit_ns - kWithin : 0;
    const uint64_t early_ns = first_ns > latest_ns ? first_ns - latest_ns : 0;
    std::vector<uint8_t> run;
    for (const EngineAction& action : found->second) {
      const RecordedEvent& event = *action.event;
      const uint64_t at_ns = now_ns + action.delay_ns - std::min(early_ns, action.delay_ns);
      if (event.kind == Kind::kCts) {
        peer_.SetCtsAt(at_ns, event.on);
        continue;
      }
      run.insert(run.end(), event.bytes.begin(), event.bytes.end());
      if (action.joins_next) continue;
      peer_.SendBy(at_ns, event.baud, std::move(run));
      run.clear();
    }
  }

  // How long a read of `count` bytes may wait in all, as the port is set now.
  uint64_t ReadLimitNs(uint32_t count) {
    auto lock = terminal_.Lock();
    const platform::SerialTimeouts& timeouts = terminal_.line().timeouts();
    const uint64_t total_ms =
        uint64_t{timeouts.read_total_multiplier_ms} * count + timeouts.read_total_constant_ms;
    return total_ms == 0 ? kNoLimit : total_ms * kNsPerMs;
  }

  static constexpr uint64_t kNoLimit = UINT64_MAX;
  static constexpr uint64_t kWithin = 1000;  // ns before a read's limit

  const Plan& plan_;
  sim::Terminal& terminal_;
  sim::SessionPeer& peer_;
  size_t calls_ = 0;
  size_t writes_ = 0;
  size_t registers_ = 0;
  size_t line_writes_ = 0;
  size_t rts_ = 0;
  size_t emptied_ = 0;
  size_t reads_ = 0;
  std::optional<RecordedEvent> last_return_;
  ReplayDivergence divergence_;
  bool requested_stop_ = false;
};

// The registry as the session's driver found it.
void LoadRegistry(const RecordedSession& session, platform::RegistryStore& registry) {
  for (const RecordedEvent& event : session.events) {
    if (event.kind != Kind::kRegistry) continue;
    registry.CreateKey(event.text);
    if (event.registry != platform::RegistryResult::kOk) continue;
    if (event.registry_is_text) {
      registry.SetString(event.text, event.name, platform::Utf8ToUtf16(event.registry_text));
    } else {
      registry.SetDword(event.text, event.name, event.registry_dword);
    }
  }
}

// The output enables as the session's driver found them. The driver enables
// a line by reading the register and clearing the line's bit, so its first
// write of each module holds what an earlier program left enabled there (on
// the host the window files keep it between programs); the bit it cleared
// makes no difference to that write or any after it.
void LoadOutputEnables(const RecordedSession& session, sim::BoardWindows& board) {
  struct Module {
    const char* written;  // the start of the write's text
    uint64_t base;
    bool found = false;
  };
  Module modules[] = {{"gpio_control.OE=", sim::kControlGpioBase},
                      {"gpio_power.OE=", sim::kPowerGpioBase}};
  for (const RecordedEvent& event : session.events) {
    if (event.kind != Kind::kRegister) continue;
    for (Module& module : modules) {
      const std::string_view head = module.written;
      if (module.found || event.text.compare(0, head.size(), head) != 0) continue;
      module.found = true;
      const std::string value = event.text.substr(head.size());
      board.PresetOutputEnable(module.base,
                               static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16)));
    }
  }
}

std::string Describe(const RecordedEvent& returned, const RecordedEvent& call) {
  return DescribeReturn(returned.name, returned.result, returned.values, call.values);
}

}  // namespace

bool CheckReplayable(const RecordedSession& session, std::string* error) {
  for (const RecordedEvent& event : session.events) {
    if ((event.kind == Kind::kCall || event.kind == Kind::kReturn) &&
        !ReplayableExport(event.name)) {
      *error = session.origin + ":" + std::to_string(event.line) + ": '" + event.name +
               "' is not an export a replay can call";
      return false;
    }
  }
  return true;
}

bool Replay(const RecordedSession& session, const ReplayOptions& options, ReplayReport* report,
            std::string* error) {
  *report = ReplayReport{};
  ResetDriverState();  // the library as a caller's process loads it
  const Plan plan = MakePlan(session);
  sim::Scenario scenario;
  scenario.echo_debug = options.echo_debug;
  sim::Terminal terminal(scenario);
  LoadRegistry(session, terminal.registry());
  LoadOutputEnables(session, terminal.board());
  if (!options.trace_file.empty() && !terminal.StartTrace(options.trace_file, error)) return false;
  terminal.Install();
  std::unique_ptr<sim::SessionPeer> peer;
  {
    auto lock = terminal.Lock();
    peer = std::make_unique<sim::SessionPeer>(terminal.clock(), terminal.line());
  }
  Watcher watcher(plan, terminal, *peer);
  const uint64_t start_ns = terminal.now_ns();
  platform::SetSessionWatcher(&watcher, terminal.backend().diagnostics);
  bool ok = options.record_file.empty() || platform::StartRecording(options.record_file, error);
  watcher.Start(start_ns);

  uint64_t previous_ns = 0;  // when the call before ended, in the session
  for (size_t i = 0; ok && i < plan.calls.size() && !watcher.divergence().found; ++i) {
    const RecordedEvent& call = *plan.calls[i];
    const RecordedEvent* returned = plan.returns[i];
    if (call.time_ns > previous_ns) {
      auto lock = terminal.Lock();
      terminal.clock().AdvanceBy(call.time_ns - previous_ns);
    }
    ReplayedCall row;
    row.number = static_cast<int>(i + 1);
    row.line = call.line;
    row.name = call.name;
    row.recorded_return = returned != nullptr;
    if (returned != nullptr) row.recorded = Describe(*returned, call);
    CallRecordedExport(call);
    const std::optional<RecordedEvent> replayed = watcher.TakeReturn();
    row.replayed = replayed.has_value();
    if (replayed) row.replay = Describe(*replayed, call);
    row.matched = returned == nullptr ||
                  (replayed && replayed->result == returned->result &&
                   (replayed->values_text == returned->values_text || !OutputsCompared(call.name)));
    if (!row.matched) {
      watcher.Diverge("call",
                      "call " + std::to_string(row.number) + " " + row.name + ": recorded " +
                          row.recorded + ", replayed " + row.replay,
                      returned->line);
    }
    report->calls.push_back(row);
    previous_ns = returned != nullptr ? returned->time_ns : call.time_ns;
  }
  if (ok && !watcher.divergence().found) watcher.CheckEnd();

  if (!options.record_file.empty()) platform::StopRecording();
  platform::SetSessionWatcher(nullptr, nullptr);
  ResetDriverState();
  platform::Install(nullptr);
  if (watcher.requested_stop()) platform::ClearStopRequest();
  report->divergence = watcher.divergence();
  report->packets = watcher.packets();
  report->wire_ns = terminal.now_ns() - start_ns;
  {
    auto lock = terminal.Lock();
    peer.reset();
  }
  return ok;
}

}  // namespace vyn::cli

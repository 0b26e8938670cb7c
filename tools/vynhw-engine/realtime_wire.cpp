#include "realtime_wire.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace vyn::engine_tool {

namespace {

// How often the host's RTS and the board's lines are looked at: every
// millisecond while the host is busy with the engine (the library's power
// sequence holds each state for at least a millisecond), ten times a second
// once it has been quiet for a while, so that an idle engine costs nothing.
// Bytes from the host after a quiet spell are preceded by a look, so a
// powered-up engine never misses a request; the trigger's edges are
// latched, so a pull seen late is never lost.
constexpr uint64_t kLinePollNs = 1'000'000;
constexpr uint64_t kIdleLinePollNs = 100'000'000;
constexpr uint64_t kBusyNs = 250'000'000;
constexpr size_t kReadChunkBytes = 256;
constexpr uint64_t kNsPerSecond = 1'000'000'000;

timespec ToTimespec(uint64_t ns) {
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

}  // namespace

RealtimeWire::RealtimeWire(EngineLine& line, BoardLines* board, bool verbose)
    : line_(line), board_(board), verbose_(verbose), start_ns_(MonotonicNs()) {}

void RealtimeWire::Send(const uint8_t* bytes, size_t count) {
  Log("engine -> host", bytes, count);
  if (!line_.Queue(bytes, count)) Log("nobody reads the line: reply dropped");
}

void RealtimeWire::SetBaud(uint32_t baud) {
  if (verbose_) Log(("speed " + std::to_string(baud)).c_str());
  line_.SetSpeed(baud);
}

RealtimeWire::TimerId RealtimeWire::Schedule(uint64_t delay_ns, engine::TimerCallback callback) {
  return timers_.Schedule(NowNs() + delay_ns, callback);
}

// The trigger before the supply: the library's power sequences drive the
// trigger low before the supply changes, so when both changed since the last
// look, that is their order.
void RealtimeWire::ReadLines(engine::ScanEngine& engine) {
  if (board_ != nullptr) {
    const LineStates now = board_->Read();
    if (now.trigger_pulsed) {
      Log(now.trigger_pulled ? "trigger released and pulled again" : "trigger pulled and released");
      engine.OnTrigger(!now.trigger_pulled);
      engine.OnTrigger(now.trigger_pulled);
      busy_until_ns_ = NowNs() + kBusyNs;
    } else if (now.trigger_pulled != lines_.trigger_pulled) {
      Log(now.trigger_pulled ? "trigger pulled" : "trigger released");
      engine.OnTrigger(now.trigger_pulled);
      busy_until_ns_ = NowNs() + kBusyNs;
    }
    if (now.powered != lines_.powered) {
      Log(now.powered ? "power on" : "power off");
      engine.OnPower(now.powered);
      busy_until_ns_ = NowNs() + kBusyNs;
    }
    lines_ = now;
  }
  const bool rts = line_.HostRts();
  if (rts != host_rts_) {
    Log(rts ? "host RTS on" : "host RTS off");
    engine.OnRts(rts);
    host_rts_ = rts;
    busy_until_ns_ = NowNs() + kBusyNs;
  }
}

bool RealtimeWire::TakeBytes(engine::ScanEngine& engine) {
  uint8_t buffer[kReadChunkBytes];
  while (true) {
    const long n = line_.Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    for (long i = 0; i < n; ++i) engine.OnByte(buffer[i], NowNs());
  }
}

void RealtimeWire::TakeFirstLook(engine::ScanEngine& engine) {
  host_rts_ = line_.HostRts();
  engine.OnRts(host_rts_);
  lines_ = board_ != nullptr ? board_->Read() : LineStates{true, false};
  engine.OnTrigger(lines_.trigger_pulled);
  engine.OnPower(lines_.powered);
  Log(lines_.powered ? "starts powered" : "starts unpowered");
  busy_until_ns_ = NowNs() + kBusyNs;
}

bool RealtimeWire::Serve(engine::ScanEngine& engine, const volatile sig_atomic_t& stop,
                         uint64_t deadline_ns, const sigset_t& wait_mask) {
  uint64_t next_look_ns = NowNs() + kLinePollNs;

  while (stop == 0) {
    uint64_t now_ns = NowNs();
    if (now_ns >= deadline_ns) return true;
    timers_.RunDue(now_ns);
    if (polls_lines() && now_ns >= next_look_ns) {
      ReadLines(engine);
      next_look_ns = now_ns + (now_ns < busy_until_ns_ ? kLinePollNs : kIdleLinePollNs);
    }
    if (!line_.Flush()) {
      std::perror("vynhw-engine: writing to the line");
      return false;
    }
    LogReceived(engine);

    uint64_t wake_ns = deadline_ns;
    if (polls_lines()) wake_ns = std::min(wake_ns, next_look_ns);
    if (const std::optional<uint64_t> due = timers_.NextDueNs()) wake_ns = std::min(wake_ns, *due);
    now_ns = NowNs();
    const timespec wait = ToTimespec(wake_ns > now_ns ? wake_ns - now_ns : 0);
    pollfd device{line_.fd(), static_cast<short>(POLLIN | (line_.sending() ? POLLOUT : 0)), 0};
    const int ready = ppoll(&device, 1, &wait, &wait_mask);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      std::perror("vynhw-engine: waiting on the line");
      return false;
    }
    if (ready > 0 && (device.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      // Bytes after a quiet spell meet the lines as they are now; while busy,
      // the last look is at most a millisecond old and stands.
      if (polls_lines() && NowNs() >= busy_until_ns_) {
        ReadLines(engine);
        next_look_ns = NowNs() + kLinePollNs;
      }
      busy_until_ns_ = NowNs() + kBusyNs;
      if (!TakeBytes(engine)) {
        std::perror("vynhw-engine: reading from the line");
        return false;
      }
    }
  }
  return true;
}

void RealtimeWire::LogReceived(const engine::ScanEngine& engine) {
  const auto& received = engine.received();
  for (; packets_logged_ < received.size(); ++packets_logged_) {
    const engine::ReceivedPacket& packet = received[packets_logged_];
    Log(packet.checksum_ok ? "host -> engine" : "host -> engine (bad checksum)",
        packet.bytes.data(), packet.bytes.size());
  }
}

void RealtimeWire::Log(const char* what, const uint8_t* bytes, size_t count) const {
  if (!verbose_) return;
  std::string line;
  char piece[64];
  std::snprintf(piece, sizeof piece, "vynhw-engine %10.3f ms  %s",
                static_cast<double>(NowNs() - start_ns_) / 1e6, what);
  line = piece;
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof piece, "%s%02X", i == 0 ? "  " : " ", bytes[i]);
    line += piece;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace vyn::engine_tool

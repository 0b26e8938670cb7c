/*
 * Turns the terminal's records into an account of the time since a mark. A mark keeps the clock
 * and the lengths of two record lists, which later serve as start indexes, so the lists must still
 * hold their entries from the mark onwards. The required waits stay zero here for the caller to
 * fill in. The one-by-one estimate reads no records and is computed from packet sizes alone.
 */
#include "wire_account.h"

#include <algorithm>

namespace vyn::bench {

Mark MarkNow(sim::Terminal& terminal) {
  return {terminal.now_ns(), terminal.line().wire().size(), terminal.line().line_changes().size()};
}

Account AccountSince(sim::Terminal& terminal, const Mark& mark, uint64_t extra_latency_ns) {
  Account account;
  account.wire_ns = terminal.now_ns() - mark.time_ns;
  const engine::EngineScenario& engine = terminal.engine().scenario();
  const std::vector<sim::WireByte>& wire = terminal.line().wire();
  std::vector<sim::WireByte> frames(wire.begin() + static_cast<std::ptrdiff_t>(mark.wire),
                                    wire.end());
  // The sweep below needs ascending start times to merge overlapping frames.
  std::sort(frames.begin(), frames.end(),
            [](const sim::WireByte& a, const sim::WireByte& b) { return a.start_ns < b.start_ns; });
  // Busy time is the union of the frames; a turn from the port's bytes to
  // the engine's leaves the line idle for at most the reply latency.
  uint64_t covered_to = 0;
  bool last_from_port = false;
  for (const sim::WireByte& frame : frames) {
    // Counts only time not yet covered: frames 0-10 and 5-15 add 10 and then 5, giving 15 busy.
    const uint64_t start = std::max(frame.start_ns, covered_to);
    if (frame.start_ns > covered_to && covered_to != 0 && last_from_port &&
        frame.direction == sim::Direction::kPeerToHost) {
      // Capped, so an idle gap of 300 with a reply latency of 200 adds 200 and the rest shows up
      // as time above the minimum.
      account.latency_ns += std::min(frame.start_ns - covered_to, engine.reply_latency_ns);
    }
    // A frame lying wholly inside covered time adds nothing; without the test the unsigned
    // subtraction would wrap.
    if (frame.end_ns > start) account.busy_ns += frame.end_ns - start;
    covered_to = std::max(covered_to, frame.end_ns);
    last_from_port = frame.direction == sim::Direction::kHostToPeer;
  }
  // CTS follows RTS after the engine's latency.
  const std::vector<sim::LineChange>& changes = terminal.line().line_changes();
  // Zero means no RTS rise since the mark, so a CTS rise before one is not counted.
  uint64_t rts_rise = 0;
  for (size_t i = mark.changes; i < changes.size(); ++i) {
    const sim::LineChange& change = changes[i];
    if (!change.on) continue;
    if (change.line == sim::ModemLine::kRts) rts_rise = change.time_ns;
    if (change.line == sim::ModemLine::kCts && rts_rise != 0) {
      account.latency_ns += std::min(change.time_ns - rts_rise, engine.cts_latency_ns);
    }
  }
  account.latency_ns += extra_latency_ns;
  return account;
}

uint64_t OneByOneNs(const std::vector<std::vector<uint8_t>>& packets, uint32_t baud,
                    const engine::EngineScenario& engine, size_t ack_bytes) {
  const uint64_t byte_ns = sim::SerialLine::ByteTimeNs(baud);
  uint64_t total = 0;
  for (const std::vector<uint8_t>& packet : packets) {
    // A 10-byte packet with a 6-byte acknowledgement costs both latencies plus 16 byte times.
    total += engine.cts_latency_ns + packet.size() * byte_ns + engine.reply_latency_ns +
             ack_bytes * byte_ns;
  }
  return total;
}

}  // namespace vyn::bench

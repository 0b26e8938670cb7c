// What a stretch of simulated time was spent on, from the terminal's
// records: the line busy with bytes (both directions, overlap counted once),
// the engine's latencies where the line stood idle for them, and the
// driver's mandated waits, which the caller of the account adds. Their sum is
// the protocol's minimum for what was actually sent.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/terminal.h"

namespace vyn::bench {

// Where the records stood when a measured stretch began.
struct Mark {
  uint64_t time_ns;
  size_t wire;
  size_t changes;
};

Mark MarkNow(sim::Terminal& terminal);

struct Account {
  uint64_t wire_ns = 0;     // the stretch's length
  uint64_t busy_ns = 0;     // some byte on the line
  uint64_t latency_ns = 0;  // idle while the engine answered or raised CTS
  uint64_t waits_ns = 0;    // the driver's mandated waits (added by the caller)
  uint64_t minimum_ns() const { return busy_ns + latency_ns + waits_ns; }
  double ratio() const {
    return minimum_ns() == 0 ? 0 : static_cast<double>(wire_ns) / static_cast<double>(minimum_ns());
  }
};

// The account of everything since `mark`. `extra_latency_ns` is idle time
// the engine takes on its own (a read's scan time), counted once.
Account AccountSince(sim::Terminal& terminal, const Mark& mark, uint64_t extra_latency_ns = 0);

// Bytes of a packet and its acknowledgement exchanged under their own RTS
// period, as a driver that sends one command per handshake would.
uint64_t OneByOneNs(const std::vector<std::vector<uint8_t>>& packets, uint32_t baud,
                    const engine::EngineScenario& engine, size_t ack_bytes);

}  // namespace vyn::bench

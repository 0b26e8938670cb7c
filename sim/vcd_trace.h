// A Value Change Dump of the simulated terminal, as a logic analyser on its
// pins would record it: the engine's power, control and trigger lines, RTS
// and CTS, TXD and RXD as UART waveforms (start bit, 8 data bits LSB first,
// stop bit, idle high) at each byte's speed, TXD and RXD once more for each
// of the two speeds the system uses with only the bytes sent at that speed
// (so that a UART decoder set to one speed finds just its bytes), and as
// string signals each byte's value ("C6@9600", at its start bit), the engine
// model's mode, each register write by name, each event record and each
// debugger line.
// Streamed: a byte's bit edges wait only until time passes them, so a run of
// any length costs a few kilobytes. GTKWave, PulseView and sigrok-cli read
// it (docs/traces.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "board_windows.h"
#include "ring_queue.h"
#include "serial_line.h"

namespace vyn::sim {

// The trace's time unit, 100 ns: a bit at 115200 bit/s spans 87 units.
inline constexpr uint64_t kTraceUnitNs = 100;
// The two speeds of the line, each with copies of TXD and RXD of its own.
inline constexpr uint32_t kSlowBaud = 9600;
inline constexpr uint32_t kFastBaud = 115200;

enum class TraceSignal : uint8_t {
  kEnginePower,
  kEngineLineA,
  kEngineLineB,
  kTrigger,
  kRts,
  kCts,
  kTxd,
  kRxd,
  kEngineMode,
  kTxdByte,
  kRxdByte,
  kRegisterWrite,
  kEvent,
  kDebug,
  kTxd9600,
  kRxd9600,
  kTxd115200,
  kRxd115200,
  kCount,
};

// The name a signal has in the trace.
const char* TraceSignalName(TraceSignal signal);

class VcdTrace final : public LineProbe, public BoardProbe {
 public:
  // Creates the file and writes its header; nullptr (with `error` set) when
  // it cannot be created.
  static std::unique_ptr<VcdTrace> Create(const std::string& path, std::string* error);
  // Writes out what is still pending and closes the file.
  ~VcdTrace() override;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  // Levels and texts at any time; a value equal to the last one is left out.
  void SetLevel(TraceSignal signal, bool high, uint64_t time_ns);
  void SetText(TraceSignal signal, const std::string& text, uint64_t time_ns);
  // Writes every bit edge up to `time_ns`.
  void AdvanceTo(uint64_t time_ns);
  // An event record the driver wrote: its code and seven arguments.
  void OnEventRecord(const uint32_t (&words)[8], uint64_t time_ns);

  // LineProbe
  void OnWireByte(Direction direction, uint8_t value, uint32_t baud, uint64_t start_ns) override;
  void OnModemLine(ModemLine line, bool on, uint64_t time_ns) override;
  // BoardProbe
  void OnRegisterWrite(const RegisterAccess& write) override;
  void OnBoardLine(BoardLine line, bool high, uint64_t time_ns) override;

 private:
  struct PendingByte {
    uint64_t start_ns;
    uint64_t byte_ns;
    uint32_t baud;
    uint8_t value;
  };
  // A UART line drawn again with only the bytes sent at one speed.
  struct SpeedCopy {
    uint32_t baud;
    TraceSignal signal;
  };
  // One UART direction: its bytes still to be drawn, and how far the first is.
  struct Uart {
    TraceSignal signal;
    TraceSignal value_signal;
    SpeedCopy copies[2];
    RingQueue<PendingByte> bytes;
    uint32_t next_bit = 0;
  };

  explicit VcdTrace(FILE* file);
  void WriteHeader();
  void Stamp(uint64_t time_ns);
  // Writes the level unless the signal already has it.
  void WriteLevel(TraceSignal signal, bool high, uint64_t time_ns);
  // The time of the next edge of `uart`, or UINT64_MAX when none is pending.
  static uint64_t NextEdge(const Uart& uart);
  void DrawNextEdge(Uart& uart);

  FILE* file_;
  uint64_t stamped_units_ = UINT64_MAX;  // the last "#time" written
  uint64_t last_ns_ = 0;
  char levels_[static_cast<size_t>(TraceSignal::kCount)];
  std::string mode_;
  Uart txd_{TraceSignal::kTxd,
            TraceSignal::kTxdByte,
            {{kSlowBaud, TraceSignal::kTxd9600}, {kFastBaud, TraceSignal::kTxd115200}},
            {},
            0};
  Uart rxd_{TraceSignal::kRxd,
            TraceSignal::kRxdByte,
            {{kSlowBaud, TraceSignal::kRxd9600}, {kFastBaud, TraceSignal::kRxd115200}},
            {},
            0};
};

}  // namespace vyn::sim

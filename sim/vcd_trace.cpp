/*
 * Turns what happens on the serial line, the board and in the driver into a value change dump,
 * written as a stream. A byte on the wire is only queued; AdvanceTo draws its ten bit edges later,
 * and the level and text setters run it first, so that edges already due reach the file ahead of
 * the newer change. Each change passes through Stamp, which writes a time line only when the 100
 * ns unit differs from the last. Nothing here sorts calls, so callers must pass times that do not
 * run back.
 */
#include "vcd_trace.h"

#include <cinttypes>
#include <cstring>

#include "register_names.h"

namespace vyn::sim {

namespace {

constexpr size_t kSignals = static_cast<size_t>(TraceSignal::kCount);
constexpr uint32_t kBitsPerByte = 10;  // start, 8 data, stop
constexpr size_t kFileBuffer = 64 * 1024;

struct SignalSpec {
  const char* name;
  bool text;
};

// In TraceSignal order; a signal's identifier in the file is '!' + its index.
constexpr SignalSpec kSignalSpecs[kSignals] = {
    {"engine_power", false}, {"engine_line_a", false}, {"engine_line_b", false},
    {"trigger", false},      {"rts", false},           {"cts", false},
    {"txd", false},          {"rxd", false},           {"engine_mode", true},
    {"txd_byte", true},      {"rxd_byte", true},       {"register_write", true},
    {"event", true},         {"debug", true},          {"txd_9600", false},
    {"rxd_9600", false},     {"txd_115200", false},    {"rxd_115200", false},
};

// The 18 signals get the printable characters '!' to '2'; kEngineMode, at index 8, is ')'.
char Id(TraceSignal signal) { return static_cast<char>('!' + static_cast<int>(signal)); }

// A string value holds no blank or control character: those (and the
// backslash) are written as \xHH.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == '\\' || u >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  // An empty text still needs a value between the "s" and the identifier, so it is written as an
  // escaped zero byte.
  return escaped.empty() ? "\\x00" : escaped;
}

// Bit k of a byte on the wire: the start bit, the data LSB first, the stop bit.
bool BitLevel(uint8_t value, uint32_t k) {
  if (k == 0) return false;
  if (k > 8) return true;
  // Here k is 1 to 8, and k = 1 reads bit 0. The data bits of 0xC6 go out as 0 1 1 0 0 0 1 1.
  return ((value >> (k - 1)) & 1) != 0;
}

}  // namespace

const char* TraceSignalName(TraceSignal signal) {
  return kSignalSpecs[static_cast<size_t>(signal)].name;
}

std::unique_ptr<VcdTrace> VcdTrace::Create(const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<VcdTrace> trace(new VcdTrace(file));
  trace->WriteHeader();
  return trace;
}

VcdTrace::VcdTrace(FILE* file) : file_(file) {
  // setvbuf has to come before any other operation on the stream, hence ahead of WriteHeader.
  std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
  // 'x' equals neither '0' nor '1', so a signal's first level is written even when it is low.
  std::memset(levels_, 'x', sizeof levels_);
}

VcdTrace::~VcdTrace() {
  // Comes before the last stamp, because drawing the queued edges moves last_ns_ on.
  AdvanceTo(UINT64_MAX);
  // A last stamp, so that viewers show the final levels for a while.
  Stamp(last_ns_ + kTraceUnitNs);
  std::fclose(file_);
}

void VcdTrace::WriteHeader() {
  std::fputs("$comment simulated terminal $end\n", file_);
  std::fprintf(file_, "$timescale %" PRIu64 " ns $end\n", kTraceUnitNs);
  std::fputs("$scope module terminal $end\n", file_);
  for (size_t i = 0; i < kSignals; ++i) {
    const SignalSpec& spec = kSignalSpecs[i];
    std::fprintf(file_, "$var %s 1 %c %s $end\n", spec.text ? "string" : "wire",
                 Id(static_cast<TraceSignal>(i)), spec.name);
  }
  std::fputs("$upscope $end\n$enddefinitions $end\n", file_);
}

void VcdTrace::Stamp(uint64_t time_ns) {
  if (time_ns > last_ns_) last_ns_ = time_ns;
  const uint64_t units = time_ns / kTraceUnitNs;
  // Changes at 1,230 ns and 1,290 ns both fall in unit 12 and share one "#12". The initial
  // UINT64_MAX lets unit 0 get its line too.
  if (units == stamped_units_) return;
  stamped_units_ = units;
  std::fprintf(file_, "#%" PRIu64 "\n", units);
}

void VcdTrace::WriteLevel(TraceSignal signal, bool high, uint64_t time_ns) {
  char& level = levels_[static_cast<size_t>(signal)];
  const char value = high ? '1' : '0';
  // Returning before Stamp keeps the file small: a run of equal bits in a byte adds neither an
  // edge nor a time line.
  if (level == value) return;
  level = value;
  Stamp(time_ns);
  std::fprintf(file_, "%c%c\n", value, Id(signal));
}

void VcdTrace::SetLevel(TraceSignal signal, bool high, uint64_t time_ns) {
  AdvanceTo(time_ns);
  WriteLevel(signal, high, time_ns);
}

void VcdTrace::SetText(TraceSignal signal, const std::string& text, uint64_t time_ns) {
  AdvanceTo(time_ns);
  // Only the mode is compared with its last value. The other texts are occurrences, so two equal
  // register writes in a row both appear.
  if (signal == TraceSignal::kEngineMode) {
    if (text == mode_) return;
    mode_ = text;
  }
  Stamp(time_ns);
  std::fprintf(file_, "s%s %c\n", Escape(text).c_str(), Id(signal));
}

uint64_t VcdTrace::NextEdge(const Uart& uart) {
  if (uart.bytes.empty()) return UINT64_MAX;
  const PendingByte& byte = uart.bytes.front();
  // Multiplying before dividing keeps the rounding from adding up over the byte: with a byte_ns of
  // 86,805, bit 9 starts at 78,124 ns, not at 9 * 8,680 = 78,120.
  return byte.start_ns + byte.byte_ns * uart.next_bit / kBitsPerByte;
}

void VcdTrace::DrawNextEdge(Uart& uart) {
  // A copy, since pop_front below may remove the byte while its speed is still needed for the
  // copies.
  const PendingByte byte = uart.bytes.front();
  const uint64_t time_ns = NextEdge(uart);
  const bool high = BitLevel(byte.value, uart.next_bit);
  if (uart.next_bit == 0) {
    char value[24];
    std::snprintf(value, sizeof value, "%02X@%" PRIu32, byte.value, byte.baud);
    Stamp(time_ns);
    std::fprintf(file_, "s%s %c\n", value, Id(uart.value_signal));
  }
  // After the stop bit the byte leaves the queue and next_bit 0 stands for the next byte's start
  // bit. With no byte behind it, the line simply stays high.
  if (++uart.next_bit == kBitsPerByte) {
    uart.next_bit = 0;
    uart.bytes.pop_front();
  }
  WriteLevel(uart.signal, high, time_ns);
  for (const SpeedCopy& copy : uart.copies) {
    if (copy.baud == byte.baud) WriteLevel(copy.signal, high, time_ns);
  }
}

void VcdTrace::AdvanceTo(uint64_t time_ns) {
  while (true) {
    const uint64_t tx = NextEdge(txd_);
    const uint64_t rx = NextEdge(rxd_);
    const uint64_t next = tx < rx ? tx : rx;
    // The first test ends the destructor's drain: there time_ns is UINT64_MAX itself, so an empty
    // queue would never lie beyond it.
    if (next == UINT64_MAX || next > time_ns) return;
    DrawNextEdge(tx <= rx ? txd_ : rxd_);
  }
}

void VcdTrace::OnWireByte(Direction direction, uint8_t value, uint32_t baud, uint64_t start_ns) {
  Uart& uart = direction == Direction::kHostToPeer ? txd_ : rxd_;
  // Speed and duration are kept per byte, so a later change of speed leaves queued bytes as they
  // were sent.
  uart.bytes.push_back({start_ns, SerialLine::ByteTimeNs(baud), baud, value});
}

void VcdTrace::OnModemLine(ModemLine line, bool on, uint64_t time_ns) {
  SetLevel(line == ModemLine::kRts ? TraceSignal::kRts : TraceSignal::kCts, on, time_ns);
}

void VcdTrace::OnRegisterWrite(const RegisterAccess& write) {
  SetText(TraceSignal::kRegisterWrite, DescribeRegisterWrite(write), write.time_ns);
}

void VcdTrace::OnEventRecord(const uint32_t (&words)[8], uint64_t time_ns) {
  char text[128];
  std::snprintf(text, sizeof text,
                "%" PRIu32 ",%" PRIX32 ",%" PRIX32 ",%" PRIX32 ",%" PRIX32 ",%" PRIX32 ",%" PRIX32
                ",%" PRIX32,
                words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
  SetText(TraceSignal::kEvent, text, time_ns);
}

void VcdTrace::OnBoardLine(BoardLine line, bool high, uint64_t time_ns) {
  // Indexed by BoardLine's value, whose order differs from TraceSignal's: the trigger comes before
  // line B here.
  static constexpr TraceSignal kSignalOf[] = {TraceSignal::kEnginePower, TraceSignal::kEngineLineA,
                                              TraceSignal::kTrigger, TraceSignal::kEngineLineB};
  SetLevel(kSignalOf[static_cast<size_t>(line)], high, time_ns);
}

}  // namespace vyn::sim

/*
 * Opens, configures and closes the engine port and works its speed, read time-out and RTS/CTS
 * lines. The handle in g_state doubles as the open flag, and the speed stored beside it is the one
 * SerOpen applies. Speed and time-outs change by reading the port's current settings, replacing
 * the fields concerned and writing them back. A sender calls SerSetRTS, which waits for CTS,
 * before its bytes and SerClearRTS after them.
 */
#include "serial/serial_port.h"

#include "interface/driver_state.h"
#include "platform/os.h"
#include "serial/serial_timing.h"

namespace vyn {

namespace {

bool PortOpen() { return g_state.SerialPort != os::kInvalidHandle; }

// The single-byte read time-out T splits into a multiplier and a constant:
// below 10 ms all of it is the multiplier, from 10 ms on the multiplier is 10.
constexpr uint32_t kSplitMultiplierMs = 10;

// Steps 4 and 5 of the open: line settings, then the five time-outs.
bool ConfigureOpenPort() {
  platform::SerialSettings settings;
  if (!os::SerialGetSettings(g_state.SerialPort, &settings)) return false;
  settings.baud_rate = g_state.BaudRate;
  settings.parity_check = false;
  settings.byte_size = 8;
  settings.parity = platform::Parity::kNone;
  settings.stop_bits = platform::StopBits::kOne;
  if (!os::SerialSetSettings(g_state.SerialPort, settings)) return false;

  platform::SerialTimeouts timeouts;
  if (!os::SerialGetTimeouts(g_state.SerialPort, &timeouts)) return false;
  timeouts.read_interval_ms = kReadIntervalTimeoutMs;
  timeouts.read_total_multiplier_ms = kReadTotalMultiplierMs;
  timeouts.read_total_constant_ms = kReadTotalConstantMs;
  timeouts.write_total_multiplier_ms = kWriteTotalMultiplierMs;
  timeouts.write_total_constant_ms = kWriteTotalConstantMs;
  return os::SerialSetTimeouts(g_state.SerialPort, timeouts);
}

}  // namespace

bool SerIsOpen() { return PortOpen(); }

bool SerOpen() {
  if (PortOpen()) return true;
  g_state.SerialPort = os::SerialOpen(kEnginePortName);
  if (!PortOpen()) return false;
  os::Sleep(0);
  if (ConfigureOpenPort()) return true;
  // A port that could not be configured is given up, so the next SerOpen starts afresh instead of
  // returning true at once.
  os::SerialClose(g_state.SerialPort);
  g_state.SerialPort = os::kInvalidHandle;
  return false;
}

bool SerClose() {
  if (!PortOpen()) return false;
  // After a failed close the handle stays, so the port still counts as open and can be closed
  // again.
  if (!os::SerialClose(g_state.SerialPort)) return false;
  g_state.SerialPort = os::kInvalidHandle;
  return true;
}

bool SerSetBaudrate(uint32_t baud) {
  if (!PortOpen()) return false;
  platform::SerialSettings settings;
  if (!os::SerialGetSettings(g_state.SerialPort, &settings)) return false;
  settings.baud_rate = baud;
  if (!os::SerialSetSettings(g_state.SerialPort, settings)) return false;
  // Stored only once the port has taken it, so a refused speed leaves the old value.
  g_state.BaudRate = baud;
  return true;
}

uint32_t SerGetBaudrate() { return g_state.BaudRate; }

bool SerResetBaudrate() {
  // An open port keeps its line speed; the stored value takes effect at the next SerOpen.
  g_state.BaudRate = kBaud9600;
  return true;
}

bool SerSetReadTimeout(uint32_t t_ms) {
  // A time-out of 0 would leave the port with no limit at all, and a read of
  // a silent engine would wait for ever; a zero wait means the shortest one.
  if (t_ms == 0) t_ms = 1;
  platform::SerialTimeouts timeouts;
  if (!os::SerialGetTimeouts(g_state.SerialPort, &timeouts)) return true;
  // For one byte, multiplier plus constant give T: 5 splits into 5 and 0, 50 into 10 and 40.
  // Further bytes add the multiplier, so four bytes at 50 may take 4 x 10 + 40 = 80 ms.
  if (t_ms < kSplitMultiplierMs) {
    timeouts.read_total_multiplier_ms = t_ms;
    timeouts.read_total_constant_ms = 0;
  } else {
    timeouts.read_total_multiplier_ms = kSplitMultiplierMs;
    timeouts.read_total_constant_ms = t_ms - kSplitMultiplierMs;
  }
  os::SerialSetTimeouts(g_state.SerialPort, timeouts);
  return true;
}

uint32_t SerGetReadTimeout() {
  platform::SerialTimeouts timeouts;
  if (!PortOpen() || !os::SerialGetTimeouts(g_state.SerialPort, &timeouts)) return 0;
  return timeouts.read_total_multiplier_ms + timeouts.read_total_constant_ms;
}

bool SerPurgeRx() {
  if (PortOpen()) os::SerialPurgeReceive(g_state.SerialPort);
  return true;
}

bool SerGetCTS() {
  if (!PortOpen()) return false;
  uint32_t status = 0;
  // An unreadable status counts as CTS off, so SerSetRTS goes on polling.
  if (!os::SerialGetModemStatus(g_state.SerialPort, &status)) status = 0;
  return (status & platform::kModemCtsOn) != 0;
}

bool SerSetRTS() {
  if (!PortOpen()) return false;
  os::SerialSetRts(g_state.SerialPort, true);
  const uint32_t t0 = os::TickCount();
  while (true) {
    // CTS is tested before the clock, so an engine that is ready costs no sleep.
    if (SerGetCTS()) return true;
    if (os::TickCount() - t0 > kCtsWaitMs) return false;
    os::Sleep(1);
  }
}

bool SerClearRTS(uint32_t count) {
  if (!PortOpen()) return false;
  // The wait lets `count` bytes leave before RTS falls; 0 drops it at once.
  if (count != 0) PreciseWait(ClearRtsWaitUnits(count));
  os::SerialSetRts(g_state.SerialPort, false);
  return true;
}

}  // namespace vyn

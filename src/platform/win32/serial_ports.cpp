/*
 * Drives COM ports with blocking Win32 calls, using the HANDLE itself as the port handle. Open
 * resolves the name, opens the device and sets up the line before handing it out; later calls work
 * on that handle until Close. The object keeps only the settings and one flag read at
 * construction, so the state of an open port lives in Windows.
 */
#include "platform/win32/serial_ports.h"

#include "platform/host/host_settings.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace vyn::platform::win32 {

namespace {

constexpr uint32_t kOpenSpeed = 9600;

HANDLE ToHandle(Handle port) { return reinterpret_cast<HANDLE>(port); }

// Drops one trailing colon, so "COM3:" and "COM3" both give "COM3", the form that the setting name
// and the device path are built from.
std::string PortName(const char* name) {
  std::string port(name);
  if (!port.empty() && port.back() == ':') port.pop_back();
  return port;
}

// The line as the driver expects to find it after an open.
bool MakeRaw(HANDLE port) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starting from the port's present state leaves the fields not assigned below, such as the
  // XON/XOFF characters, as they were.
  if (!GetCommState(port, &dcb)) return false;
  dcb.BaudRate = kOpenSpeed;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  // Windows supports only binary transfers, so this must be TRUE.
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  // RTS starts off and moves only through SetRts; with RTS_CONTROL_HANDSHAKE the system would own
  // the line and EscapeCommFunction could not change it.
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  // Bytes that arrived before the line was set are dropped, since they may have been read at
  // another speed.
  return SetCommState(port, &dcb) && PurgeComm(port, PURGE_RXCLEAR);
}

}  // namespace

Win32SerialPorts::Win32SerialPorts(const Settings& settings)
    : settings_(settings), assume_cts_(host::HostFlag(settings, "serial.assume_cts")) {}

std::string Win32SerialPorts::DevicePathOf(const char* name) const {
  const std::string port = PortName(name);
  const std::string mapped = host::HostSetting(settings_, "serial." + port).value_or("");
  // A mapped name is used exactly as written, without the prefix. The prefix matters from COM10
  // upwards, where the bare name does not open.
  return mapped.empty() ? "\\\\.\\" + port : mapped;
}

Handle Win32SerialPorts::Open(const char* name) {
  const std::wstring path = Wide(DevicePathOf(name));
  HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return kInvalidHandle;
  if (!MakeRaw(port)) {
    // CloseHandle may change the last error, so the reason MakeRaw failed is kept across it for
    // the caller.
    const DWORD error = GetLastError();
    CloseHandle(port);
    SetLastError(error);
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(port);
}

bool Win32SerialPorts::Close(Handle port) { return CloseHandle(ToHandle(port)) != FALSE; }

bool Win32SerialPorts::GetSettings(Handle port, SerialSettings* settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(ToHandle(port), &dcb)) return false;
  settings->baud_rate = dcb.BaudRate;
  settings->byte_size = dcb.ByteSize;
  settings->parity = static_cast<Parity>(dcb.Parity);
  settings->stop_bits = static_cast<StopBits>(dcb.StopBits);
  settings->parity_check = dcb.fParity != 0;
  return true;
}

// Parity and StopBits hold the DCB's own numbers.
static_assert(static_cast<int>(Parity::kSpace) == SPACEPARITY);
static_assert(static_cast<int>(StopBits::kTwo) == TWOSTOPBITS);

bool Win32SerialPorts::SetSettings(Handle port, const SerialSettings& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Read, change and write back: flow control and DTR, which SerialSettings does not carry, keep
  // what Open gave them.
  if (!GetCommState(ToHandle(port), &dcb)) return false;
  dcb.BaudRate = settings.baud_rate;
  dcb.ByteSize = settings.byte_size;
  dcb.Parity = static_cast<BYTE>(settings.parity);
  dcb.StopBits = static_cast<BYTE>(settings.stop_bits);
  dcb.fParity = settings.parity_check ? TRUE : FALSE;
  return SetCommState(ToHandle(port), &dcb) != FALSE;
}

bool Win32SerialPorts::GetTimeouts(Handle port, SerialTimeouts* timeouts) {
  COMMTIMEOUTS t{};
  if (!GetCommTimeouts(ToHandle(port), &t)) return false;
  *timeouts = SerialTimeouts{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                             t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                             t.WriteTotalTimeoutConstant};
  return true;
}

bool Win32SerialPorts::SetTimeouts(Handle port, const SerialTimeouts& timeouts) {
  COMMTIMEOUTS t{timeouts.read_interval_ms, timeouts.read_total_multiplier_ms,
                 timeouts.read_total_constant_ms, timeouts.write_total_multiplier_ms,
                 timeouts.write_total_constant_ms};
  return SetCommTimeouts(ToHandle(port), &t) != FALSE;
}

bool Win32SerialPorts::PurgeReceive(Handle port) {
  return PurgeComm(ToHandle(port), PURGE_RXCLEAR) != FALSE;
}

bool Win32SerialPorts::GetModemStatus(Handle port, uint32_t* status) {
  // The port is not asked at all, so this succeeds even where GetCommModemStatus would fail.
  if (assume_cts_) {
    *status = kModemCtsOn;
    return true;
  }
  DWORD lines = 0;
  if (!GetCommModemStatus(ToHandle(port), &lines)) return false;
  *status = (lines & MS_CTS_ON) != 0 ? kModemCtsOn : 0;
  return true;
}

bool Win32SerialPorts::SetRts(Handle port, bool on) {
  // The call stands first in the ||, so the line is still driven when assume_cts_ is set; the flag
  // only hides a failure.
  return EscapeCommFunction(ToHandle(port), on ? SETRTS : CLRRTS) != FALSE || assume_cts_;
}

bool Win32SerialPorts::Read(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) {
  DWORD got = 0;
  // A time-out is not a failure: ReadFile then succeeds with fewer bytes than asked, possibly 0,
  // so callers must look at *received.
  const bool ok = ReadFile(ToHandle(port), buffer, count, &got, nullptr) != FALSE;
  *received = got;
  return ok;
}

bool Win32SerialPorts::Write(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  DWORD sent = 0;
  // The count is passed on even when the call fails.
  const bool ok = WriteFile(ToHandle(port), bytes, count, &sent, nullptr) != FALSE;
  *written = sent;
  return ok;
}

}  // namespace vyn::platform::win32

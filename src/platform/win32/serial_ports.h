// The terminal's serial ports on Windows. "COM3:" is the port named by the
// setting serial.COM3, or \\.\COM3 without one; it is opened with
// CreateFileW for reading and writing, not shared. Line settings, time-outs,
// purging, RTS and CTS are the port's own (Get/SetCommState,
// SetCommTimeouts, PurgeComm, EscapeCommFunction, GetCommModemStatus), whose
// time-outs mean exactly what SerialTimeouts says.
//
// At open the line is set to 9600 bit/s, 8 data bits, no parity, one stop
// bit, binary, without hardware or software flow control: the driver runs its
// own RTS/CTS handshake.
//
// With serial.assume_cts (ports without modem lines, such as a pseudo-terminal
// behind Wine's COM port): CTS always counts as on and a failing RTS change
// is ignored, as on the host.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32SerialPorts final : public SerialPorts {
 public:
  explicit Win32SerialPorts(const Settings& settings);

  // The Windows name of a terminal port name.
  std::string DevicePathOf(const char* name) const;

  Handle Open(const char* name) override;
  bool Close(Handle port) override;
  bool GetSettings(Handle port, SerialSettings* settings) override;
  bool SetSettings(Handle port, const SerialSettings& settings) override;
  bool GetTimeouts(Handle port, SerialTimeouts* timeouts) override;
  bool SetTimeouts(Handle port, const SerialTimeouts& timeouts) override;
  bool PurgeReceive(Handle port) override;
  bool GetModemStatus(Handle port, uint32_t* status) override;
  bool SetRts(Handle port, bool on) override;
  bool Read(Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) override;
  bool Write(Handle port, const uint8_t* bytes, uint32_t count, uint32_t* written) override;

 private:
  const Settings& settings_;
  const bool assume_cts_;
};

}  // namespace vyn::platform::win32

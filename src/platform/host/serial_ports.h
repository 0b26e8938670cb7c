// The terminal's serial ports on the host. A port name maps to a device path
// by a setting: "COM3:" is the device named by serial.COM3 (the colon
// dropped). A name without a setting does not exist (ENOENT).
#pragma once

#include "platform/host/handle_table.h"
#include "platform/host/serial_device.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostSerialPorts final : public SerialPorts {
 public:
  explicit HostSerialPorts(const Settings& settings);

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
  // The open port, or nullptr with EBADF recorded.
  std::shared_ptr<SerialDevice> Find(Handle port);

  const Settings& settings_;
  const bool assume_cts_;
  HandleTable<SerialDevice> ports_{0x500};
};

}  // namespace vyn::platform::host

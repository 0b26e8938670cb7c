// The terminal's device drivers on the host. "QDX1:", the board control
// driver, is the device named by control.device; without that setting it does
// not exist (ENOENT), so every indicator request is a silent no-operation.
// When named, each I/O control request is one ioctl() on it with the code as
// the request number and the input record as its argument.
#pragma once

#include "platform/host/handle_table.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::host {

class HostDevices final : public Devices {
 public:
  explicit HostDevices(const Settings& settings) : settings_(settings) {}

  Handle Open(const char* name) override;
  bool IoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                 void* output, uint32_t output_bytes, uint32_t* bytes_returned) override;
  bool Close(Handle device) override;

 private:
  struct OpenDevice;

  const Settings& settings_;
  HandleTable<OpenDevice> devices_{0x3000};
};

}  // namespace vyn::platform::host

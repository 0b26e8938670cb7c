// The terminal's device drivers on Windows. "QDX1:", the board control
// driver, is the device named by control.device (such as \\.\VynControl),
// opened with CreateFileW; each request is one DeviceIoControl with the
// driver's code. Without that setting it does not exist, so every indicator
// request is a silent no-operation, as on the host.
#pragma once

#include "platform/platform.h"
#include "platform/settings.h"

namespace vyn::platform::win32 {

class Win32Devices final : public Devices {
 public:
  explicit Win32Devices(const Settings& settings) : settings_(settings) {}

  Handle Open(const char* name) override;
  bool IoControl(Handle device, uint32_t code, const void* input, uint32_t input_bytes,
                 void* output, uint32_t output_bytes, uint32_t* bytes_returned) override;
  bool Close(Handle device) override;

 private:
  const Settings& settings_;
};

}  // namespace vyn::platform::win32

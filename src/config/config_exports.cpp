// Handing the caller's configuration to the engine: store, translate into the
// command table, upload what changed.
#include <cstring>

#include "VynHw.h"
#include "config/translate_configuration.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "protocol/negotiation.h"
#include "protocol/upload.h"
#include "serial/serial_port.h"

namespace vyn {
namespace {

int32_t TranslateAndUpload() {
  uint8_t swing_params[kSwingParamBytes];
  SwingLock.Enter();
  std::memcpy(swing_params, g_state.SwingParams, sizeof swing_params);
  SwingLock.Leave();
  TranslateConfiguration(g_state.CurrentConfiguration, g_state.CurrentCustomize, swing_params,
                         g_state.ReadTwiceMode);
  return SendCommandToMdl() ? LscResultSuccess : LscResultCommFailed;
}

}  // namespace
}  // namespace vyn

using vyn::g_state;

extern "C" int32_t LSCHwSetConfiguration(const LscConfiguration* configuration) {
  if (g_state.ModuleWorks == 0) {
    vyn::DebugMessage("Excep@K,1,[VYN] Fw does not work. skip configuration\r\n");
    return LscResultSuccess;
  }
  vyn::SerPurgeRx();
  // A failed negotiation is reported and the upload goes on at the current speed.
  if (g_state.BaudRate == vyn::kBaud9600) vyn::ChangeToWorkingSpeed();
  std::memcpy(&g_state.CurrentConfiguration, configuration, sizeof g_state.CurrentConfiguration);
  return vyn::TranslateAndUpload();
}

extern "C" int32_t LSCHwSetReadTwiceMode(int32_t mode) {
  g_state.ReadTwiceMode = mode;
  return vyn::TranslateAndUpload();
}

extern "C" int32_t LSCHwSetCustomize(const LscCustomize* customize) {
  std::memcpy(&g_state.CurrentCustomize, customize, sizeof g_state.CurrentCustomize);
  return LscResultSuccess;
}

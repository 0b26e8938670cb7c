// Handing the caller's configuration to the engine: store, translate into the
// command table, upload what changed.
#include <cstring>

#include "VynHw.h"
#include "config/translate_configuration.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "interface/export_bodies.h"
#include "protocol/negotiation.h"
#include "protocol/upload.h"
#include "serial/serial_port.h"

namespace vyn {
namespace {

int32_t TranslateAndUpload() {
  TranslateStoredRecords();
  return SendCommandToMdl() ? LscResultSuccess : LscResultCommFailed;
}

void StoreConfiguration(const LscConfiguration* configuration) {
  std::memcpy(&g_state.CurrentConfiguration, configuration, sizeof g_state.CurrentConfiguration);
}

}  // namespace
}  // namespace vyn

using vyn::g_state;

// An engine marked not working is not spoken to, but the record is kept and
// translated: the next bring-up that works sends it, and reads are edited
// with it meanwhile.
int32_t vyn::exports::LSCHwSetConfiguration(const LscConfiguration* configuration) {
  if (g_state.ModuleWorks == 0) {
    vyn::DebugMessage("Excep@K,1,[VYN] Fw does not work. skip configuration\r\n");
    vyn::StoreConfiguration(configuration);
    vyn::TranslateStoredRecords();
    return LscResultSuccess;
  }
  vyn::SerPurgeRx();
  // A failed negotiation is reported and the upload goes on at the current speed.
  if (g_state.BaudRate == vyn::kBaud9600) vyn::ChangeToWorkingSpeed();
  vyn::StoreConfiguration(configuration);
  return vyn::TranslateAndUpload();
}

int32_t vyn::exports::LSCHwSetReadTwiceMode(int32_t mode) {
  g_state.ReadTwiceMode = mode;
  return vyn::TranslateAndUpload();
}

int32_t vyn::exports::LSCHwSetCustomize(const LscCustomize* customize) {
  std::memcpy(&g_state.CurrentCustomize, customize, sizeof g_state.CurrentCustomize);
  return LscResultSuccess;
}

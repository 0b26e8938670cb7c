// Start-up, power cycles, teardown and the trigger: the life of the engine
// from LSCHwInit to LSCHwDeinit.
#include "VynHw.h"
#include "board/event_codes.h"
#include "board/event_log.h"
#include "board/map_io.h"
#include "board/power_lines.h"
#include "board/workers.h"
#include "config/command_table.h"
#include "config/command_templates.h"
#include "config/translate_configuration.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "interface/engine_bring_up.h"
#include "interface/export_bodies.h"
#include "interface/registry_options.h"
#include "serial/port_log.h"
#include "serial/serial_port.h"

namespace vyn {

namespace {

constexpr int kPowerUpAttempts = 5;

// The fields LSCHwInit sets before anything else.
void SetStartUpDefaults() {
  g_state.dwPortLog = 0;
  g_state.dwDoCodabar = 1;
  g_state.dwDoWpc = 0;
  g_state.dwDoCode93 = 1;
  g_state.dwDoCode128 = 1;
  g_state.dwDoWpcAddonMode = 0;
  g_state.dwDoCharComposeFix = 1;
  g_state.ReadTwiceMode = 0;
  g_state.ModuleRevisionLength = 0;
  g_state.ModuleWorks = 0;
}

}  // namespace

}  // namespace vyn

using vyn::g_state;

int32_t vyn::exports::LSCHwInit(void) {
  using namespace vyn;
  LogEvent(kEventInitBegin);
  SetStartUpDefaults();
  ReadRegistryOptions();
  if (g_state.dwPortLog != 0) SetPortLogMode(static_cast<int32_t>(g_state.dwPortLog));
  if (!InitMapIo()) {
    if (g_state.dwPortLog != 0) SetPortLogMode(kPortLogOff);
    return LscResultNotMapped;
  }
  FillCommandTable(DefaultCommandTemplates);
  // Reads are edited with the records stored before, so the engine is given
  // them too, not the templates alone.
  if (g_state.CommandTableTranslated) TranslateStoredRecords();

  // A port left at 115200 by an earlier LSCHwDeinit would skip the speed
  // negotiation, while powering on restarts the engine at 9600.
  SerResetBaudrate();
  g_state.ModuleWorks = MdlBringUp() ? 1 : 0;
  if (g_state.ModuleWorks == 0) DebugMessage("Excep@K,1,[VYN] Fw does not work. power disable\r\n");

  StartWorkers();
  if (g_state.dwPortLog != 0) SetPortLogMode(kPortLogOff);
  LogEvent(kEventInitEnd);
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwPowerUp(void) {
  using namespace vyn;
  if (g_state.ModuleWorks == 0) {
    DebugMessage("Excep@K,1,[VYN] Fw does not work. skip power up\r\n");
    return LscResultSuccess;
  }
  for (int attempt = 0; attempt < kPowerUpAttempts; ++attempt) {
    if (MdlBringUp()) return LscResultSuccess;
    DebugMessage("Excep@K,1,[VYN] Retry Fw Pow ON\r\n");
  }
  DebugMessage("Excep@K,1,[VYN] Fw does not work. power disable\r\n");
  g_state.ModuleWorks = 0;
  return LscResultCommFailed;
}

int32_t vyn::exports::LSCHwPowerDown(void) {
  vyn::MdlPowerOff();
  vyn::SerResetBaudrate();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwDeinit(void) {
  vyn::MdlPowerOff();
  vyn::DeinitMapIo();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwStartScan(void) {
  vyn::ScanLock.Enter();
  vyn::MdlTriggerOn();
  vyn::ScanLock.Leave();
  return LscResultSuccess;
}

int32_t vyn::exports::LSCHwStopScan(void) {
  vyn::MdlTriggerOff();
  return LscResultSuccess;
}

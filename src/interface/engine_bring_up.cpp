#include "interface/engine_bring_up.h"

#include "board/power_lines.h"
#include "config/command_table.h"
#include "config/translate_configuration.h"
#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "protocol/negotiation.h"
#include "protocol/upload.h"
#include "serial/serial_port.h"

namespace vyn {

bool MdlBringUp() {
  MdlPowerOn();
  SerPurgeRx();
  // An earlier bring-up left the port at the working speed; no power-down
  // has happened since.
  const bool at_speed = g_state.BaudRate != kBaud9600 || ChangeToWorkingSpeed();

  const bool first_reading = g_state.ModuleRevisionLength == 0;
  if (at_speed) GetFirmwareVersion(g_state.ModuleRevision, &g_state.ModuleRevisionLength);
  if (first_reading && RevisionTakesAltTemplates()) {
    DebugMessage("Excep@K,1,[VYN] set KR-7720 settings\r\n");
    ApplyRevisionOverlay();
    // The templates replaced the caller's values (configuration, customize
    // record, read-twice mode), which decoding still uses: they go to the
    // engine again on top of the revision's templates.
    if (g_state.CommandTableTranslated) TranslateStoredRecords();
  }

  if (at_speed) {
    if (SendCommandToMdl()) return true;
    DebugMessage("Excep@K,1,[VYN] send commands failed\r\n");
  }
  MdlPowerOff();
  SerResetBaudrate();
  return false;
}

}  // namespace vyn

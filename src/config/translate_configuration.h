// Translation of the caller's configuration into the engine parameter
// commands of g_state.CommandTable.
#pragma once

#include <cstdint>

#include "VynHw.h"
#include "interface/driver_state.h"

namespace vyn {

// Rewrites the value bytes of the command table entries, up to the end mark,
// from the configuration, the customize record, the swing parameters, the
// read-twice mode and the registry decode options (read from g_state); the
// entries no rule names keep their bytes. Cannot fail: returns true.
bool TranslateConfiguration(const LscConfiguration& configuration, const LscCustomize& customize,
                            const uint8_t (&swing_params)[kSwingParamBytes],
                            int32_t read_twice_mode);

// TranslateConfiguration of the records the driver holds: the current
// configuration and customize records, the swing parameters and the
// read-twice mode. Marks the table as translated from them
// (CommandTableTranslated).
bool TranslateStoredRecords();

}  // namespace vyn

#include "interface/driver_reset.h"

#include "interface/driver_state.h"

namespace vyn {

void ResetDriverState() { g_state = InitialDriverState(); }

}  // namespace vyn

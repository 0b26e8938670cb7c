#include "interface/driver_reset.h"

#include "board/workers.h"
#include "interface/driver_state.h"

namespace vyn {

// The workers read the block, so they end before it is replaced; the next
// start makes new ones.
void ResetDriverState() {
  StopWorkers();
  g_state = InitialDriverState();
  g_workers_started = false;
}

}  // namespace vyn

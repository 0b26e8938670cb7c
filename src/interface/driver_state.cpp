/*
 * Defines the driver state block and its locks; one constexpr builder supplies both the load-time
 * value and the copy a reset assigns, so the two cannot differ.
 */
#include "interface/driver_state.h"

#include <cstring>

#include "config/command_templates.h"

namespace vyn {

constexpr DriverState MakeInitialDriverState() {
  DriverState state{};
  // The templates are the one field whose start value does not come from its member initialiser.
  state.AltCommandTemplates = InitialAltCommandTemplates;
  return state;
}

DriverState InitialDriverState() { return MakeInitialDriverState(); }

constinit DriverState g_state = MakeInitialDriverState();
constinit platform::CriticalSection ScanLock;
constinit platform::CriticalSection SwingLock;
constinit platform::CriticalSection DecodeTailLock;

void CopyLastDecodeTail(uint8_t (&tail)[kDecodeTailBytes]) {
  DecodeTailLock.Enter();
  std::memcpy(tail, g_state.LastDecodeTail, sizeof tail);
  DecodeTailLock.Leave();
}
constinit bool g_workers_started = false;

}  // namespace vyn

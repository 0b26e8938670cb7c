// The simulated terminal's registry: values held in memory, settable by
// tests and loaded from the settings' [registry] section.
#pragma once

#include "platform/registry_store.h"

namespace vyn::sim {

using SimRegistry = platform::RegistryStore;

}  // namespace vyn::sim

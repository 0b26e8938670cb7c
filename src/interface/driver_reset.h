// Not an export: lets tests and tools start again from a freshly loaded
// library within one process.
#pragma once

namespace vyn {

// Puts the driver state block back to its load-time values.
void ResetDriverState();

}  // namespace vyn

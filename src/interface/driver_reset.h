// Not an export: lets tests and tools start again from a freshly loaded
// library within one process.
#pragma once

namespace vyn {

// Ends the worker threads, then puts the driver state block back to its
// load-time values.
void ResetDriverState();

}  // namespace vyn

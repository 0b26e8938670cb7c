// Sleeping on an atomic word until it changes, as std::atomic<int>::wait and
// notify do. Not every standard library's wait is sound (one without a
// futex loses a wake-up that comes between its check and its sleep), so the
// build brings the system's own: the standard one on Linux, WaitOnAddress on
// Windows. Spurious returns are absorbed here.
#pragma once

#include <atomic>

namespace vyn::platform {

// Returns once `word` no longer holds `old`.
void WaitWhileEqual(const std::atomic<int>& word, int old);
void WakeOne(std::atomic<int>& word);
void WakeAll(std::atomic<int>& word);

}  // namespace vyn::platform

/*
 * Builds the waits on std::atomic's own wait and notify, checking the value again after each
 * wake-up.
 */
#include "platform/address_wait.h"

namespace vyn::platform {

void WaitWhileEqual(const std::atomic<int>& word, int old) {
  while (word.load() == old) word.wait(old);
}

void WakeOne(std::atomic<int>& word) { word.notify_one(); }

void WakeAll(std::atomic<int>& word) { word.notify_all(); }

}  // namespace vyn::platform

#include "platform/address_wait.h"

#include "platform/win32/windows_api.h"

namespace vyn::platform {

// std::atomic<int> holds a plain int, which is what WaitOnAddress compares.
static_assert(sizeof(std::atomic<int>) == sizeof(int));

void WaitWhileEqual(const std::atomic<int>& word, int old) {
  auto* address = const_cast<std::atomic<int>*>(&word);
  while (word.load() == old) WaitOnAddress(address, &old, sizeof old, INFINITE);
}

void WakeOne(std::atomic<int>& word) { WakeByAddressSingle(&word); }

void WakeAll(std::atomic<int>& word) { WakeByAddressAll(&word); }

}  // namespace vyn::platform

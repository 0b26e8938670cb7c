// Fault injection at the seam: every fallible platform call asks the
// installed injector first, so a test can fail the n-th call of any
// operation, transiently or for good, against any backend.
#pragma once

#include <cstdint>

namespace vyn::platform {

enum class Call : uint8_t {
  kSerialOpen,
  kSerialClose,
  kSerialGetSettings,
  kSerialSetSettings,
  kSerialGetTimeouts,
  kSerialSetTimeouts,
  kSerialPurgeReceive,
  kSerialGetModemStatus,
  kSerialSetRts,
  kSerialRead,
  kSerialWrite,
  kFileOpenAlways,
  kFileSeekToEnd,
  kFileWrite,
  kFileClose,
  kRegistryOpenKey,
  kRegistryQuery,
  kCreateThread,
  kCreateEvent,
  kSetEvent,
  kWaitForEvent,
  kRegisterWindowMessage,
  kPostMessage,
  kLoadLibrary,
  kGetProcAddress,
  kFreeLibrary,
  kMapIoSpace,
  kDeviceOpen,
  kDeviceIoControl,
  kDeviceClose,
  kCount
};

const char* CallName(Call call);

// The error code a failed call reports through LastError when the failure was
// injected (ERROR_GEN_FAILURE on the terminal).
inline constexpr uint32_t kInjectedError = 31;

class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  // Asked before each fallible call; true makes that call fail.
  virtual bool ShouldFail(Call call) = 0;
};

// nullptr removes the injector. Returns once no call is still asking the one
// it replaced, so that an injector may end right after it is removed, also
// while other threads make calls. The injector must outlive its installation.
void SetFaultInjector(FaultInjector* injector);

}  // namespace vyn::platform

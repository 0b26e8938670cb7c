// The calling thread's last failure on the host, as System::LastError reports
// it: the errno value of the system call that failed.
#pragma once

#include <cstdint>

namespace vyn::platform::host {

uint32_t LastError();

// Records `error` as the thread's last failure; returns false so that a
// failing path can end with `return Fail(EINVAL);`.
bool Fail(int error);
// Records the current errno.
bool FailFromErrno();

}  // namespace vyn::platform::host

/*
 * Holds one error number per thread, 0 at first; nothing here resets it after a success, so read
 * it only after a failure.
 */
#include "platform/host/last_error.h"

#include <cerrno>

#include "platform/fast_thread_local.h"

namespace vyn::platform::host {

namespace {
VYN_FAST_TLS thread_local uint32_t t_last_error = 0;
}  // namespace

uint32_t LastError() { return t_last_error; }

bool Fail(int error) {
  t_last_error = static_cast<uint32_t>(error);
  return false;
}

bool FailFromErrno() { return Fail(errno); }

}  // namespace vyn::platform::host

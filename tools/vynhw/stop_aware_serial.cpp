/*
 * Each gated call asks stopped() anew before it goes on to next_, so a stop takes hold at the next
 * call, while one already inside the backend finishes in its own time.
 */
#include "stop_aware_serial.h"

#include "interruption.h"

namespace vyn::cli {

bool StopAwareSerial::stopped() const { return Interrupted() && !shielded_; }

platform::Handle StopAwareSerial::Open(const char* name) {
  return stopped() ? platform::kInvalidHandle : next_.Open(name);
}

bool StopAwareSerial::GetModemStatus(platform::Handle port, uint32_t* status) {
  if (!stopped()) return next_.GetModemStatus(port, status);
  *status = platform::kModemCtsOn;
  return true;
}

bool StopAwareSerial::SetRts(platform::Handle port, bool on) {
  return !stopped() && next_.SetRts(port, on);
}

bool StopAwareSerial::Read(platform::Handle port, uint8_t* buffer, uint32_t count,
                           uint32_t* received) {
  *received = 0;
  // The count is zeroed before the check, so after a refused read it is 0 and not a stale value.
  return !stopped() && next_.Read(port, buffer, count, received);
}

bool StopAwareSerial::Write(platform::Handle port, const uint8_t* bytes, uint32_t count,
                            uint32_t* written) {
  *written = 0;
  return !stopped() && next_.Write(port, bytes, count, written);
}

}  // namespace vyn::cli

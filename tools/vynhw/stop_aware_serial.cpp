/*
 * Each exchange first checks for an unshielded stop and, if there is one, is answered here without
 * reaching the backend.
 */
#include "stop_aware_serial.h"

#include "interruption.h"

namespace vyn::cli {

// Evaluated anew on each call, so once the shield is lifted after a stop, the very next exchange
// fails.
bool StopAwareSerial::stopped() const { return Interrupted() && !shielded_; }

platform::Handle StopAwareSerial::Open(const char* name) {
  if (stopped()) return platform::kInvalidHandle;
  const platform::Handle port = next_.Open(name);
  if (port != platform::kInvalidHandle) {
    ++open_ports_;
    ever_opened_ = true;
  }
  return port;
}

// Not gated by the stop, so ports can still be released after one; a failed close leaves the port
// counted as open.
bool StopAwareSerial::Close(platform::Handle port) {
  const bool closed = next_.Close(port);
  if (closed) --open_ports_;
  return closed;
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
  // The count is cleared first, so a stopped read reports zero bytes.
  return !stopped() && next_.Read(port, buffer, count, received);
}

bool StopAwareSerial::Write(platform::Handle port, const uint8_t* bytes, uint32_t count,
                            uint32_t* written) {
  *written = 0;
  return !stopped() && next_.Write(port, bytes, count, written);
}

}  // namespace vyn::cli

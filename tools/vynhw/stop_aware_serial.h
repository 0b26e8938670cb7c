// The serial port as the tool hands it to the library: the backend's own,
// until a stop signal comes. From then on every exchange fails at once (and
// CTS reads as on, so no wait for it lasts), so that whatever the library is
// doing, a bring-up's retries included, it returns within moments and the
// command can release the trigger and power the engine down. A firmware
// download is shielded: breaking it off would leave the engine without
// working firmware, so it runs to its end first.
//
// It also keeps count of the ports the library holds open, so that a command
// can tell an engine that is down (its port closed after a failed bring-up)
// from one that is only quiet, and a port that never opened from one that did.
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace vyn::cli {

class StopAwareSerial : public platform::SerialPorts {
 public:
  explicit StopAwareSerial(platform::SerialPorts& next) : next_(next) {}

  // While shielded, a stop signal does not break exchanges off.
  void Shield(bool on) { shielded_ = on; }
  bool shielded() const { return shielded_; }

  // Whether the library holds a port open now, and whether one ever opened.
  bool port_open() const { return open_ports_ > 0; }
  bool port_opened() const { return ever_opened_; }

  platform::Handle Open(const char* name) override;
  bool Close(platform::Handle port) override;
  bool GetSettings(platform::Handle port, platform::SerialSettings* settings) override {
    return next_.GetSettings(port, settings);
  }
  bool SetSettings(platform::Handle port, const platform::SerialSettings& settings) override {
    return next_.SetSettings(port, settings);
  }
  bool GetTimeouts(platform::Handle port, platform::SerialTimeouts* timeouts) override {
    return next_.GetTimeouts(port, timeouts);
  }
  bool SetTimeouts(platform::Handle port, const platform::SerialTimeouts& timeouts) override {
    return next_.SetTimeouts(port, timeouts);
  }
  bool PurgeReceive(platform::Handle port) override { return next_.PurgeReceive(port); }
  bool GetModemStatus(platform::Handle port, uint32_t* status) override;
  bool SetRts(platform::Handle port, bool on) override;
  bool Read(platform::Handle port, uint8_t* buffer, uint32_t count, uint32_t* received) override;
  bool Write(platform::Handle port, const uint8_t* bytes, uint32_t count,
             uint32_t* written) override;

 private:
  bool stopped() const;

  platform::SerialPorts& next_;
  std::atomic<bool> shielded_{false};
  std::atomic<int> open_ports_{0};
  std::atomic<bool> ever_opened_{false};
};

}  // namespace vyn::cli

// One open serial device on the host: a tty in raw mode, with the port's
// time-outs applied here, since termios has no equivalent of them.
//
// - Opened non-blocking and without becoming the controlling terminal, and
//   held exclusively: flock() keeps out every other opener, this process
//   included, and TIOCEXCL makes a further open() fail with EBUSY.
// - Line settings at open: raw, CLOCAL, CREAD, 8 data bits, no parity, one
//   stop bit, no hardware or software flow control (the driver runs its own
//   RTS/CTS handshake), 9600 bit/s until the driver sets its speed.
// - Read and write time-outs mean what SerialTimeouts says, measured on
//   CLOCK_MONOTONIC and waited for with ppoll().
// - Devices without modem-control lines (pseudo-terminals, some adapters):
//   with `assume_cts`, CTS always counts as on and a failing RTS change is
//   ignored; without it, those calls fail with the system's error, which the
//   driver takes as CTS off.
//
// - A line that hangs up (a USB adapter pulled out, the far end of a
//   pseudo-terminal closed: EIO, ENXIO, ENODEV, a read of end of file) is told
//   apart from a quiet one: it is noted once with its cause, and from then on
//   every read and write fails with that error. A write fails at once; a
//   read first sleeps out the time-out it would have waited on a quiet line
//   (none when it has no total limit), so that a caller polling for a
//   barcode on a dead line keeps the pace of a quiet one instead of spinning.
// - A port that sent bytes and closes without having received one notes that
//   nothing came back, with the other processes that hold the device open.
//
// Every failure sets the thread's last error (last_error.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/host/failure_notes.h"
#include "platform/platform.h"

namespace vyn::platform::host {

// Makes one modem-line request (TIOCMBIS, TIOCMBIC or TIOCMGET) on a device
// and answers as ioctl() does. ioctl() itself unless a test puts its own in
// place: a pseudo-terminal has no modem lines to watch the requests on.
using ModemLineRequest = int (*)(int fd, unsigned long request, int* lines);
// Returns the function in place before; nullptr puts ioctl() back.
ModemLineRequest SetModemLineRequest(ModemLineRequest request);

class SerialDevice {
 public:
  // nullptr on failure.
  static std::unique_ptr<SerialDevice> Open(const std::string& path, bool assume_cts);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  bool GetSettings(SerialSettings* settings);
  // Bytes already written leave at the old settings first. Speeds are the
  // standard ones from 300 to 921600 bit/s; others fail with EINVAL.
  bool SetSettings(const SerialSettings& settings);
  SerialTimeouts timeouts() const;
  void SetTimeouts(const SerialTimeouts& timeouts);
  bool PurgeReceive();
  bool GetModemStatus(uint32_t* status);
  bool SetRts(bool on);
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received);
  bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written);

 private:
  SerialDevice(int fd, std::string path, bool assume_cts)
      : fd_(fd), path_(std::move(path)), assume_cts_(assume_cts) {}

  enum class Wait : uint8_t { kReady, kTimedOut, kFailed };
  // Waits for `events` on the device until `deadline_ns` (kNoDeadline: for
  // ever).
  Wait WaitFor(short events, int64_t deadline_ns);

  // Notes the failure of `step` with errno, records errno, returns false.
  bool NoteAndFail(FailedStep step) const;
  // Records errno and returns false; a hang-up's error also marks the line
  // hung up, and notes it the first time.
  bool FailTransfer();
  bool FailModemLines();
  bool HangUp(int error);
  // The error a hung-up line fails with, or 0.
  int hang_up_error() const { return hang_up_error_.load(std::memory_order_relaxed); }

  const int fd_;
  const std::string path_;  // for the failure notes
  const bool assume_cts_;
  mutable std::mutex timeouts_mutex_;
  SerialTimeouts timeouts_{};
  std::atomic<int> hang_up_error_{0};
  std::atomic<bool> sent_{false};
  std::atomic<bool> received_{false};
};

}  // namespace vyn::platform::host

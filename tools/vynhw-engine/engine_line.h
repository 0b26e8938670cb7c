// The engine's end of the serial line in real time: the master of a
// pseudo-terminal it creates, or an existing serial device.
//
// - A pseudo-terminal has no speed and no modem lines: bytes pass at once
//   whatever speed is set, the host must count CTS as on (--assume-cts,
//   host.serial.assume_cts) and the engine counts the host's RTS as always
//   raised. The engine holds the slave open as well, in raw mode, so the line
//   does not hang up between the host's opens and keeps its settings.
// - A serial device is used raw, 8N1, at the engine's speed. Wired null-modem
//   to the host, the engine's CTS output is this device's RTS, and the host's
//   RTS arrives at this device's CTS input. A device whose modem lines cannot
//   be read is served like a pseudo-terminal.
//
// Bytes to send are queued with the speed they were queued at; a speed
// change reaches the device only after the bytes queued before it have left.
// While nobody reads the line the queue is bounded: what does not fit is
// lost, as on a wire with nobody at the other end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vyn::engine_tool {

class EngineLine {
 public:
  // nullptr with `error` set on failure.
  static std::unique_ptr<EngineLine> CreatePseudoTerminal(std::string* error);
  static std::unique_ptr<EngineLine> OpenDevice(const std::string& path, std::string* error);
  ~EngineLine();
  EngineLine(const EngineLine&) = delete;
  EngineLine& operator=(const EngineLine&) = delete;

  // The descriptor to poll for input (and for output while sending()).
  int fd() const { return fd_; }
  // Where the host connects: the slave of the pseudo-terminal, or the device.
  const std::string& host_path() const { return host_path_; }
  bool has_modem_lines() const { return modem_lines_; }

  // Reads what has arrived, at most `capacity` bytes. -1 when the line failed
  // (errno says why), otherwise the count (0: nothing there).
  long Read(uint8_t* buffer, size_t capacity);
  // False when the bytes did not fit and were dropped.
  bool Queue(const uint8_t* bytes, size_t count);
  // Writes what the device takes now; false when the line failed.
  bool Flush();
  bool sending() const { return !queue_.empty(); }

  // The speed for bytes queued from now on, and for receiving once those
  // queued before have left.
  void SetSpeed(uint32_t baud);
  // The engine's CTS output; nothing without modem lines.
  void SetCts(bool on);
  // The host's RTS as this end sees it; always raised without modem lines.
  bool HostRts() const;

 private:
  struct Chunk {
    std::vector<uint8_t> bytes;
    size_t written = 0;
    uint32_t baud = 0;
  };

  EngineLine(int fd, int held_slave, std::string host_path, bool real_device, bool modem_lines);
  bool ApplySpeed(uint32_t baud);

  const int fd_;
  const int held_slave_;  // -1 for a device
  const std::string host_path_;
  const bool real_device_;
  const bool modem_lines_;
  uint32_t queue_baud_;
  uint32_t line_baud_;
  std::deque<Chunk> queue_;
  size_t queued_bytes_ = 0;
};

}  // namespace vyn::engine_tool

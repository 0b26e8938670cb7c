/*
 * Carries bytes between the engine and a serial descriptor without ever blocking on a read or
 * write. Queue stores each block with the speed in force at that moment, and Flush later writes
 * the blocks in order, switching the line's speed between them. Two speeds are kept for this: the
 * one for new blocks and the one the line runs at now. The caller polls the descriptor and calls
 * Flush again while blocks remain.
 */
#include "engine_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vyn::engine_tool {

namespace {

// Both factories also set B9600, so the recorded speeds match the line from the start.
constexpr uint32_t kStartBaud = 9600;
// Far more than the engine ever has in flight while the host reads.
constexpr size_t kMostQueuedBytes = 64 * 1024;

struct Speed {
  uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Raw 8N1 without flow control or echo: the engine sees every byte as sent.
bool MakeRaw(int fd, speed_t speed) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD | CS8;
  // Hardware flow control must be off because SetCts drives RTS by hand; with CRTSCTS the driver
  // would move it too.
  tio.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN at 1, a non-blocking read of an idle device fails with EAGAIN instead of returning
  // 0, which lets Read take 0 as a hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

// Takes ownership of both descriptors; the destructor closes them.
EngineLine::EngineLine(int fd, int held_slave, std::string host_path, bool real_device,
                       bool modem_lines)
    : fd_(fd),
      held_slave_(held_slave),
      host_path_(std::move(host_path)),
      real_device_(real_device),
      modem_lines_(modem_lines),
      queue_baud_(kStartBaud),
      line_baud_(kStartBaud) {}

EngineLine::~EngineLine() {
  if (held_slave_ >= 0) ::close(held_slave_);
  ::close(fd_);
}

std::unique_ptr<EngineLine> EngineLine::CreatePseudoTerminal(std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = SystemError("cannot create a pseudo-terminal");
    return nullptr;
  }
  char name[128] = {};
  int slave = -1;
  // The slave can be opened only after grantpt and unlockpt. It stays -1 until that open succeeds,
  // which tells the cleanup whether there is a second descriptor to close.
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0 ||
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 ||
      (slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 || !MakeRaw(slave, B9600)) {
    *error = SystemError("cannot set up the pseudo-terminal");
    if (slave >= 0) ::close(slave);
    ::close(master);
    return nullptr;
  }
  return std::unique_ptr<EngineLine>(new EngineLine(master, slave, name, false, false));
}

std::unique_ptr<EngineLine> EngineLine::OpenDevice(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = SystemError("cannot open " + path);
    return nullptr;
  }
  // The lock comes first, so a device locked by another process is refused before its settings or
  // buffered bytes are touched. The flush then discards bytes left from before this run.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !MakeRaw(fd, B9600) || tcflush(fd, TCIOFLUSH) != 0) {
    *error = SystemError("cannot take " + path);
    ::close(fd);
    return nullptr;
  }
  int lines = 0;
  const bool modem_lines = ioctl(fd, TIOCMGET, &lines) == 0;
  std::unique_ptr<EngineLine> line(new EngineLine(fd, -1, path, true, modem_lines));
  // The host sees CTS off until the engine raises it.
  line->SetCts(false);
  return line;
}

long EngineLine::Read(uint8_t* buffer, size_t capacity) {
  while (true) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) {
      errno = EIO;  // the device hung up
      return -1;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool EngineLine::Queue(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  // A block is taken whole or not at all: with 65,530 bytes queued, 6 more fit and 7 are refused.
  if (queued_bytes_ + count > kMostQueuedBytes) return false;
  queue_.push_back(Chunk{std::vector<uint8_t>(bytes, bytes + count), 0, queue_baud_});
  queued_bytes_ += count;
  return true;
}

bool EngineLine::Flush() {
  while (!queue_.empty()) {
    Chunk& chunk = queue_.front();
    // The speed changes only when a block of another speed reaches the front, after the blocks
    // before it were written in full.
    if (chunk.baud != line_baud_ && !ApplySpeed(chunk.baud)) return false;
    const ssize_t n =
        ::write(fd_, chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written);
    if (n < 0 && errno == EINTR) continue;
    // A full output buffer is not a failure: the block stays at the front and a later call goes on
    // from its offset.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0) return false;
    // If 4 bytes of a 10-byte block are taken, the next write starts at offset 4 with 6 left.
    chunk.written += static_cast<size_t>(n);
    queued_bytes_ -= static_cast<size_t>(n);
    if (chunk.written == chunk.bytes.size()) queue_.pop_front();
  }
  // Applies a speed set while blocks were still waiting and followed by no new block.
  return queue_baud_ == line_baud_ || ApplySpeed(queue_baud_);
}

void EngineLine::SetSpeed(uint32_t baud) {
  queue_baud_ = baud;
  if (queue_.empty()) ApplySpeed(baud);
}

// Waits for the bytes already written to leave (TCSADRAIN): they were sent
// at the old speed.
bool EngineLine::ApplySpeed(uint32_t baud) {
  // Recorded for a pseudo-terminal too, so that Flush finds the two speeds equal.
  line_baud_ = baud;
  if (!real_device_) return true;
  const Speed* speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                    [baud](const Speed& s) { return s.baud == baud; });
  termios tio{};
  if (speed == std::end(kSpeeds) || tcgetattr(fd_, &tio) != 0) return false;
  cfsetispeed(&tio, speed->code);
  cfsetospeed(&tio, speed->code);
  return tcsetattr(fd_, TCSADRAIN, &tio) == 0;
}

void EngineLine::SetCts(bool on) {
  if (!modem_lines_) return;
  const int rts = TIOCM_RTS;
  // These requests set or clear only the bits given, so DTR keeps its state.
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &rts);
}

bool EngineLine::HostRts() const {
  if (!modem_lines_) return true;
  int lines = 0;
  // A failed query counts as RTS lowered.
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
  return (lines & TIOCM_CTS) != 0;
}

}  // namespace vyn::engine_tool

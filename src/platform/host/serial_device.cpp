/*
 * Opens a tty for exclusive raw use and builds timed transfers on top of non-blocking reads and
 * writes. Open() locks and sets up the descriptor before a SerialDevice exists. Read() and Write()
 * then copy the time-outs once, turn them into absolute monotonic deadlines and alternate system
 * calls with WaitFor(). A hang-up is stored in hang_up_error_, which later transfers and setting
 * changes test before touching the line. The sent_ and received_ flags gathered on the way decide
 * whether the destructor notes a missing reply.
 */
#include "platform/host/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/host/clock.h"
#include "platform/host/device_facts.h"
#include "platform/host/failure_notes.h"
#include "platform/host/last_error.h"
#include "platform/text.h"

namespace vyn::platform::host {

namespace {

// Marks a wait without limit. SleepUntil() and WaitFor() compare for equality with it, so it must
// not take part in deadline arithmetic.
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
// A read interval of all ones with no total time-out: return at once with
// what has arrived.
constexpr uint32_t kNoWaitInterval = 0xFFFFFFFF;

struct Speed {
  uint32_t baud;
  speed_t code;
};

// Searched in both directions: by rate when settings are applied, by termios code when they are
// read back.
constexpr Speed kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

struct ByteSize {
  uint8_t bits;
  tcflag_t flag;
};

constexpr ByteSize kByteSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

struct ParityFlags {
  Parity parity;
  tcflag_t flags;
};

// Covers all the bits that the table below uses, so that masked flags can be compared for equality
// and an old parity is cleared whole before a new one is set.
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;
constexpr ParityFlags kParities[] = {
    {Parity::kNone, 0},
    {Parity::kOdd, PARENB | PARODD},
    {Parity::kEven, PARENB},
    {Parity::kMark, PARENB | PARODD | CMSPAR},
    {Parity::kSpace, PARENB | CMSPAR},
};

template <typename Table, typename Match>
auto FindIn(const Table& table, Match match) {
  return std::find_if(std::begin(table), std::end(table), match);
}

// Splits a non-negative time into whole seconds and the rest: 1,500,000,000 ns becomes 1 s and
// 500,000,000 ns.
timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

// A total of 0 ms means no limit, not a deadline that has already passed.
int64_t DeadlineAfter(int64_t start_ns, uint64_t ms) {
  return ms == 0 ? kNoDeadline : start_ns + static_cast<int64_t>(ms) * kNsPerMs;
}

// Sleeps until `deadline_ns` on CLOCK_MONOTONIC; at once without a deadline.
void SleepUntil(int64_t deadline_ns) {
  if (deadline_ns == kNoDeadline) return;
  const timespec until = ToTimespec(deadline_ns);
  // clock_nanosleep() returns its error instead of setting errno. As the deadline is absolute,
  // starting again after a signal does not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// The line as the driver expects to find it after an open.
bool MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // CSIZE is a field of several bits, so it is cleared here before CS8 is put in.
  tio.c_cflag &= ~(CRTSCTS | CSTOPB | kParityMask | CSIZE);
  tio.c_cflag |= CS8;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  // One byte is enough for a read to return; with O_NONBLOCK an empty line
  // gives EAGAIN, so that a read of 0 bytes means the line hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
  // Drops input that arrived before the line was set up, so the first read does not start with
  // stale bytes.
  return tcflush(fd, TCIFLUSH) == 0;
}

// The errors of a tty that hung up or whose device went away.
constexpr int kHangUpErrors[] = {EIO, ENXIO, ENODEV, EPIPE};

bool IsHangUp(int error) {
  return std::find(std::begin(kHangUpErrors), std::end(kHangUpErrors), error) !=
         std::end(kHangUpErrors);
}

// Why the open failed, and what would help, where looking tells more than
// the error: who may use the device, and who holds it.
void NoteOpenFailure(const std::string& path, int error) {
  if (error == EACCES || error == EPERM) {
    const DeviceFacts device = LookAtDevice(path);
    NoteFailure(FailedStep::kPortOpen, path, error,
                std::string(std::strerror(error)) + " (" + device.access + ")", device.access_fix);
    return;
  }
  // Other processes are looked up only for EBUSY, the error that Open() also uses for a lock
  // already taken.
  const std::string holders = error == EBUSY ? HoldersText(OtherHolders(path)) : "";
  NoteFailure(
      FailedStep::kPortOpen, path, error,
      holders.empty() ? "" : std::string(std::strerror(error)) + " (held by " + holders + ")");
}

int SystemModemLineRequest(int fd, unsigned long request, int* lines) {
  return ioctl(fd, request, lines);
}

// Atomic, so that a replacement can be swapped in while other threads make requests.
std::atomic<ModemLineRequest> g_modem_line_request{SystemModemLineRequest};

int RequestModemLines(int fd, unsigned long request, int* lines) {
  return g_modem_line_request.load()(fd, request, lines);
}

}  // namespace

ModemLineRequest SetModemLineRequest(ModemLineRequest request) {
  // nullptr is turned into the system function here, so the stored pointer can be called without a
  // check.
  return g_modem_line_request.exchange(request != nullptr ? request : SystemModemLineRequest);
}

// The descriptor belongs to this function until the constructor takes it over, so each failure
// after a successful open() closes it here. errno is copied at once, since noting the failure and
// closing make calls that can change it.
std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, bool assume_cts) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    NoteOpenFailure(path, error);
    Fail(error);
    return nullptr;
  }
  int error = 0;
  // The lock comes first: an opener that is refused leaves the settings and pending input of the
  // current holder alone. EWOULDBLOCK becomes EBUSY so that NoteOpenFailure() looks for the
  // holders.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
  } else if (ioctl(fd, TIOCEXCL) != 0 || !MakeRaw(fd)) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    NoteOpenFailure(path, error);
    Fail(error);
    return nullptr;
  }
  return std::unique_ptr<SerialDevice>(new SerialDevice(fd, path, assume_cts));
}

// Call it directly after the failing system call, while errno still holds that call's error.
bool SerialDevice::NoteAndFail(FailedStep step) const {
  NoteFailure(step, path_, errno);
  return FailFromErrno();
}

// Only the first caller swaps the 0 for its error and writes the note. If a read stores EIO and a
// write fails with ENXIO a moment later, the write reports ENXIO but the stored error stays EIO.
// The stat() tells a device node that has vanished from one that is still there.
bool SerialDevice::HangUp(int error) {
  int none = 0;
  if (hang_up_error_.compare_exchange_strong(none, error)) {
    std::string detail = std::strerror(error);
    struct stat status {};
    if (stat(path_.c_str(), &status) != 0) detail += "; the device is gone";
    NoteFailure(FailedStep::kLineHungUp, path_, error, detail);
  }
  return Fail(error);
}

bool SerialDevice::FailTransfer() { return IsHangUp(errno) ? HangUp(errno) : FailFromErrno(); }

SerialDevice::~SerialDevice() {
  // A line that hung up already has its own note, so silence is reported only for a line that
  // stayed up.
  if (sent_ && !received_ && hang_up_error() == 0) {
    const DeviceFacts device = LookAtDevice(path_);
    std::string detail = "not one byte came back";
    if (!device.holders.empty()) detail += "; also held open by " + Joined(device.holders, ", ");
    NoteFailure(FailedStep::kNoReply, path_, 0, detail, device.modem_manager_fix);
  }
  // Exclusive mode belongs to the tty, not to this descriptor. It would outlast the close if
  // another process still had the device open.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool SerialDevice::GetSettings(SerialSettings* settings) {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return FailFromErrno();
  const speed_t code = cfgetospeed(&tio);
  // A speed outside the table is reported as 0, not as an error.
  const auto speed = FindIn(kSpeeds, [code](const Speed& s) { return s.code == code; });
  settings->baud_rate = speed == std::end(kSpeeds) ? 0 : speed->baud;
  const tcflag_t size = tio.c_cflag & CSIZE;
  const auto bytes = FindIn(kByteSizes, [size](const ByteSize& b) { return b.flag == size; });
  settings->byte_size = bytes == std::end(kByteSizes) ? 8 : bytes->bits;
  const tcflag_t parity_flags = tio.c_cflag & kParityMask;
  // A combination outside the table reads as no parity; PARODD without PARENB is one, since parity
  // is then off.
  const auto parity =
      FindIn(kParities, [parity_flags](const ParityFlags& p) { return p.flags == parity_flags; });
  settings->parity = parity == std::end(kParities) ? Parity::kNone : parity->parity;
  settings->stop_bits = (tio.c_cflag & CSTOPB) != 0 ? StopBits::kTwo : StopBits::kOne;
  settings->parity_check = (tio.c_iflag & INPCK) != 0;
  return true;
}

// The request is checked in full before the device is touched, so an unsupported value leaves the
// line as it was. One and a half stop bits are refused because termios can express only one or
// two.
bool SerialDevice::SetSettings(const SerialSettings& settings) {
  const auto speed =
      FindIn(kSpeeds, [&settings](const Speed& s) { return s.baud == settings.baud_rate; });
  const auto bytes =
      FindIn(kByteSizes, [&settings](const ByteSize& b) { return b.bits == settings.byte_size; });
  const auto parity =
      FindIn(kParities, [&settings](const ParityFlags& p) { return p.parity == settings.parity; });
  if (speed == std::end(kSpeeds) || bytes == std::end(kByteSizes) ||
      parity == std::end(kParities) || settings.stop_bits == StopBits::kOneAndHalf) {
    NoteFailure(FailedStep::kLineSettings, path_, EINVAL);
    return Fail(EINVAL);
  }
  if (hang_up_error() != 0) return Fail(hang_up_error());
  termios tio{};
  // Starts from the current state and replaces only the fields below, which keeps the raw mode and
  // CLOCAL set at open.
  if (tcgetattr(fd_, &tio) != 0) return NoteAndFail(FailedStep::kLineSettings);
  tio.c_cflag &= ~(CSIZE | kParityMask | CSTOPB);
  tio.c_cflag |= bytes->flag | parity->flags;
  if (settings.stop_bits == StopBits::kTwo) tio.c_cflag |= CSTOPB;
  if (settings.parity_check) {
    tio.c_iflag |= INPCK;
  } else {
    tio.c_iflag &= ~INPCK;
  }
  cfsetispeed(&tio, speed->code);
  cfsetospeed(&tio, speed->code);
  return tcsetattr(fd_, TCSADRAIN, &tio) == 0 || NoteAndFail(FailedStep::kLineSettings);
}

// Returns a copy. Read() and Write() take one each at their start, so a change made meanwhile
// applies from the next transfer.
SerialTimeouts SerialDevice::timeouts() const {
  std::lock_guard lock(timeouts_mutex_);
  return timeouts_;
}

void SerialDevice::SetTimeouts(const SerialTimeouts& timeouts) {
  std::lock_guard lock(timeouts_mutex_);
  timeouts_ = timeouts;
}

bool SerialDevice::PurgeReceive() {
  if (hang_up_error() != 0) return Fail(hang_up_error());
  return tcflush(fd_, TCIFLUSH) == 0 || FailTransfer();
}

bool SerialDevice::GetModemStatus(uint32_t* status) {
  int lines = 0;
  // Tested before the hang-up check: with assumed CTS, the answer is on even after the line has
  // died.
  if (assume_cts_) {
    *status = kModemCtsOn;
    return true;
  }
  if (hang_up_error() != 0) return Fail(hang_up_error());
  if (RequestModemLines(fd_, TIOCMGET, &lines) != 0) return FailModemLines();
  *status = (lines & TIOCM_CTS) != 0 ? kModemCtsOn : 0;
  return true;
}

bool SerialDevice::SetRts(bool on) {
  int rts = TIOCM_RTS;
  if (assume_cts_) {
    // The result is dropped on purpose, and a hang-up seen here does not mark the line; the next
    // transfer finds it.
    RequestModemLines(fd_, on ? TIOCMBIS : TIOCMBIC, &rts);
    return true;
  }
  if (hang_up_error() != 0) return Fail(hang_up_error());
  return RequestModemLines(fd_, on ? TIOCMBIS : TIOCMBIC, &rts) == 0 || FailModemLines();
}

// A device without modem lines is not a hung-up one: only a hang-up's
// error (EIO on a tty that went away) marks the line.
bool SerialDevice::FailModemLines() {
  return IsHangUp(errno) ? HangUp(errno) : NoteAndFail(FailedStep::kModemLines);
}

// The time left is worked out anew in each round, so signals and early wake-ups cannot stretch the
// wait. A deadline that has already passed gives kTimedOut without a poll. On kFailed the last
// error is already set.
SerialDevice::Wait SerialDevice::WaitFor(short events, int64_t deadline_ns) {
  while (true) {
    timespec remaining{};
    timespec* limit = nullptr;
    if (deadline_ns != kNoDeadline) {
      const int64_t left_ns = deadline_ns - MonotonicNs();
      if (left_ns <= 0) return Wait::kTimedOut;
      remaining = ToTimespec(left_ns);
      limit = &remaining;
    }
    pollfd device{fd_, events, 0};
    const int ready = ppoll(&device, 1, limit, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      FailFromErrno();
      return Wait::kFailed;
    }
    if (ready == 0) continue;  // the deadline check above ends the wait
    if ((device.revents & POLLNVAL) != 0) {
      Fail(EBADF);
      return Wait::kFailed;
    }
    // Errors and hang-ups count as ready: the next read or write reports them.
    return Wait::kReady;
  }
}

// Collects up to `count` bytes and returns true when the time runs out, even with fewer or none.
// With an interval of 50 ms and a total of 1000 ms, a last byte at 200 ms ends the wait at 250 ms;
// with no byte at all it ends at 1000 ms. On failure `*received` stays 0, even if some bytes were
// already copied to the buffer.
bool SerialDevice::Read(uint8_t* buffer, uint32_t count, uint32_t* received) {
  const SerialTimeouts t = timeouts();
  const bool no_wait = t.read_interval_ms == kNoWaitInterval && t.read_total_multiplier_ms == 0 &&
                       t.read_total_constant_ms == 0;
  const bool has_interval = t.read_interval_ms != 0 && t.read_interval_ms != kNoWaitInterval;
  const int64_t start_ns = MonotonicNs();
  // Widened to 64 bits before multiplying, so that a large multiplier does not wrap. A multiplier
  // of 10 ms, 100 bytes and a constant of 500 ms allow 1500 ms.
  const int64_t total_deadline_ns =
      DeadlineAfter(start_ns, static_cast<uint64_t>(t.read_total_multiplier_ms) * count +
                                  t.read_total_constant_ms);
  int64_t last_byte_ns = start_ns;
  uint32_t got = 0;
  *received = 0;
  // A dead line fails, but not before the read's own time-out: the caller
  // sees the pace of a quiet line, in a sleep that costs no CPU.
  const auto fail_in_time = [&](bool failed) {
    // Without a total limit SleepUntil() returns at once, so such a read fails without delay.
    if (hang_up_error() != 0 && !no_wait) SleepUntil(total_deadline_ns);
    return failed;
  };
  if (hang_up_error() != 0) return fail_in_time(Fail(hang_up_error()));
  while (got < count) {
    const ssize_t n = ::read(fd_, buffer + got, count - got);
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      last_byte_ns = MonotonicNs();
      // The engine answers on this device after all: an earlier exchange
      // that nothing answered (the s-mode command after a download, which
      // the engine never answers) was no sign of a silent line.
      if (!received_.exchange(true)) WithdrawFailure(FailedStep::kNoReply, path_);
      continue;
    }
    // The argument is evaluated first: HangUp() marks the line, and only then does fail_in_time()
    // see the mark and sleep.
    if (n == 0) return fail_in_time(HangUp(EIO));  // end of file: the adapter is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail_in_time(FailTransfer());
    // Reached only on an empty line, so a read that does not wait still takes everything that has
    // arrived, up to `count`.
    if (no_wait) break;
    int64_t deadline_ns = total_deadline_ns;
    // Before the first byte only the total limit applies; a slow start does not trip the interval.
    if (has_interval && got > 0) {
      // The interval counts from the arrival of the last byte.
      deadline_ns = std::min(deadline_ns, last_byte_ns + t.read_interval_ms * kNsPerMs);
    }
    const Wait wait = WaitFor(POLLIN, deadline_ns);
    if (wait == Wait::kFailed) return false;
    if (wait == Wait::kTimedOut) break;
  }
  *received = got;
  return true;
}

// Running out of time is not a failure: the result is true and `*written` tells how much the
// driver accepted, possibly less than `count`. On an error it stays 0.
bool SerialDevice::Write(const uint8_t* bytes, uint32_t count, uint32_t* written) {
  const SerialTimeouts t = timeouts();
  const int64_t deadline_ns =
      DeadlineAfter(MonotonicNs(), static_cast<uint64_t>(t.write_total_multiplier_ms) * count +
                                       t.write_total_constant_ms);
  uint32_t sent = 0;
  *written = 0;
  if (hang_up_error() != 0) return Fail(hang_up_error());
  while (sent < count) {
    const ssize_t n = ::write(fd_, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<uint32_t>(n);
      // Set as soon as one byte is accepted; the destructor expects a reply from then on.
      sent_ = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailTransfer();
    // Reached when the output queue is full or write() took nothing. The deadline covers the whole
    // call and does not restart with progress.
    const Wait wait = WaitFor(POLLOUT, deadline_ns);
    if (wait == Wait::kFailed) return false;
    if (wait == Wait::kTimedOut) break;
  }
  *written = sent;
  return true;
}

}  // namespace vyn::platform::host

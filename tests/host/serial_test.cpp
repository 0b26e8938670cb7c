// The host's serial port against a pseudo-terminal: the read and write
// time-outs in real time, line settings, purge, exclusive open, CTS, and the
// driver's own serial layer talking through it.
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "host_test.h"
#include "interface/driver_state.h"
#include "platform/host/failure_notes.h"
#include "platform/host/last_error.h"
#include "platform/host/serial_device.h"
#include "serial/port_log.h"
#include "serial/serial_port.h"
#include "serial/transfer.h"

namespace vyn::test {
namespace {

using platform::SerialSettings;
using platform::SerialTimeouts;

// As the interval, with multiplier and constant both zero, this makes a read return at once with
// whatever has already arrived, even if that is less than asked for.
constexpr uint32_t kNoWaitInterval = 0xFFFFFFFF;
// Real time is not exact: a wait may end this much later than asked.
constexpr double kLateMs = 200;
// The last two bytes are the two's complement of the sum of the first four: 0x04 + 0xD0 = 0xD4,
// and 0x10000 - 0xD4 = 0xFF2C.
const Bytes kAck = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};

class HostSerialTest : public HostTest {
 protected:
  // The backend is made but not installed, since these tests call its serial port directly. A test
  // that goes through the driver's own layer has to install it first.
  void SetUp() override {
    HostTest::SetUp();
    MakeBackend();
    port_ = serial().Open("COM3:");
    ASSERT_NE(port_, platform::kInvalidHandle) << platform::host::LastError();
  }

  // The five values are, in order, the read interval, the read multiplier and constant, then the
  // write multiplier and constant, in milliseconds. A zero interval sets no limit on the gap
  // between bytes.
  void SetTimeouts(const SerialTimeouts& timeouts) {
    ASSERT_TRUE(serial().SetTimeouts(port_, timeouts));
  }
  // Writes the bytes from the master and waits until the port has them, by
  // reading a lead byte sent with them in the same write.
  void MakeAvailable(const Bytes& bytes) {
    constexpr uint8_t kLead = 0xAA;
    Bytes with_lead{kLead};
    with_lead.insert(with_lead.end(), bytes.begin(), bytes.end());
    pty_.Write(with_lead);
    // This replaces the port's time-outs with a long wait for the lead byte, so a caller has to
    // set its own after MakeAvailable and not before.
    SetTimeouts({0, 0, 2000, 0, 0});
    EXPECT_EQ(ReadPort(1), Bytes{kLead});
  }
  // Reads once and returns the bytes that came. A read that times out still counts as a success
  // with fewer bytes. The marker value shows whether Read stored a count at all; if it did not,
  // the result is empty.
  Bytes ReadPort(uint32_t count) {
    Bytes buffer(count);
    uint32_t received = 0xDEAD;
    EXPECT_TRUE(serial().Read(port_, buffer.data(), count, &received));
    buffer.resize(received == 0xDEAD ? 0 : received);
    return buffer;
  }

  platform::Handle port_ = platform::kInvalidHandle;
};

struct ReadCase {
  const char* what;
  SerialTimeouts timeouts;
  Bytes available;  // at the port before the read
  uint32_t count;
  size_t expected_bytes;
  double expected_ms;  // the read ends then, give or take real time
};

TEST_F(HostSerialTest, ReadTimeOutsEndTheReadWhenTheyShould) {
  // The total limit is multiplier times bytes asked for, plus constant: 10 x 1 + 30 = 40 ms in the
  // first case and 10 x 4 + 20 = 60 ms in the second. An expected time of 0 means the read should
  // not wait.
  const ReadCase cases[] = {
      {"one byte waits multiplier + constant", {0, 10, 30, 0, 0}, {}, 1, 0, 40},
      {"k bytes wait k x multiplier + constant", {0, 10, 20, 0, 0}, {}, 4, 0, 60},
      {"the total limit ends a short read", {0, 0, 40, 0, 0}, {1}, 3, 1, 40},
      {"the interval after the last byte ends it", {30, 0, 2000, 0, 0}, {1, 2}, 10, 2, 30},
      {"the interval does not cut the wait for a first byte", {30, 0, 150, 0, 0}, {}, 1, 0, 150},
      {"available bytes return at once", {0, 10, 2000, 0, 0}, {1, 2, 3}, 3, 3, 0},
      {"no wait returns what is there", {kNoWaitInterval, 0, 0, 0, 0}, {7}, 5, 1, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.available.empty()) MakeAvailable(c.available);
    SetTimeouts(c.timeouts);
    Bytes got;
    const double ms = MillisecondsOf([&] { got = ReadPort(c.count); });
    EXPECT_EQ(got.size(), c.expected_bytes);
    // What came must be the front of what was sent, in order, which also holds for the cases that
    // receive nothing.
    EXPECT_EQ(got, Bytes(c.available.begin(), c.available.begin() + got.size()));
    // The lower bound has no slack: ending early is an error, while ending late is allowed up to
    // kLateMs.
    EXPECT_GE(ms, c.expected_ms);
    EXPECT_LT(ms, c.expected_ms + kLateMs);
  }
}

TEST_F(HostSerialTest, TheTotalLimitHoldsWhileBytesKeepComing) {
  // One byte is there before the read, and the interval is far longer than
  // any gap a starved trickle could leave: only the total limit ends it.
  pty_.Write({0});
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (int i = 1; i < 50 && !stop; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pty_.Write({static_cast<uint8_t>(i)});
    }
  });
  SetTimeouts({5000, 0, 60, 0, 0});
  Bytes got;
  const double ms = MillisecondsOf([&] { got = ReadPort(100); });
  stop = true;
  trickle.join();
  EXPECT_GE(ms, 60);
  EXPECT_LT(ms, 60 + kLateMs);
  EXPECT_GE(got.size(), 1u);
  EXPECT_LT(got.size(), 50u);
}

TEST_F(HostSerialTest, WriteHandsTheBytesToTheLine) {
  Bytes bytes(300);
  // The step of 7 is odd, so the first 256 bytes run through all byte values, among them line ends
  // and control characters that a line not in raw mode would change or swallow.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  SetTimeouts({0, 0, 0, 0, 100});
  uint32_t written = 0;
  ASSERT_TRUE(serial().Write(port_, bytes.data(), 300, &written));
  EXPECT_EQ(written, 300u);
  EXPECT_EQ(pty_.Read(300), bytes);
}

TEST_F(HostSerialTest, AWriteTheLineCannotTakeEndsAtItsTimeOutWithFewerBytes) {
  // Nobody reads the master, so the line fills up and stays full.
  const Bytes flood(1 << 20, 0x55);
  // With a zero multiplier the limit is 30 ms however many bytes are given.
  SetTimeouts({0, 0, 0, 0, 30});
  uint32_t written = 0;
  bool ok = false;
  const double ms =
      MillisecondsOf([&] { ok = serial().Write(port_, flood.data(), 1 << 20, &written); });
  EXPECT_TRUE(ok) << "a timed-out write is not a failure";
  // The count must tell how much the line took before it filled, so that a caller can see the
  // write was cut short.
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, flood.size());
  EXPECT_GE(ms, 30);
  EXPECT_LT(ms, 30 + kLateMs);
}

TEST_F(HostSerialTest, PurgeDiscardsWhatWasReceivedAndNotRead) {
  pty_.Write({0xAA, 1, 2, 3});
  SetTimeouts({0, 0, 2000, 0, 0});
  ASSERT_EQ(ReadPort(1), Bytes{0xAA});  // the rest has arrived with it
  ASSERT_TRUE(serial().PurgeReceive(port_));
  // Bytes that survived the purge would be returned here straight away, so a short limit is enough
  // to show that none did.
  SetTimeouts({0, 0, 20, 0, 0});
  EXPECT_EQ(ReadPort(3), Bytes{});
  pty_.Write({9});
  SetTimeouts({0, 0, 2000, 0, 0});
  EXPECT_EQ(ReadPort(1), Bytes{9}) << "what comes after the purge is kept";
}

TEST_F(HostSerialTest, LineSettingsRoundTripAndUnknownSpeedsAreRefused) {
  SerialSettings settings;
  ASSERT_TRUE(serial().GetSettings(port_, &settings));
  EXPECT_EQ(settings.baud_rate, 9600u) << "the line opens at 9600, 8N1";
  EXPECT_EQ(settings.byte_size, 8);
  EXPECT_EQ(settings.parity, platform::Parity::kNone);
  EXPECT_EQ(settings.stop_bits, platform::StopBits::kOne);

  // A pseudo-terminal keeps 8 bits without parity whatever it is told, so
  // only the speed, the stop bits and the parity check can be seen to change.
  for (const uint32_t baud : {115200u, 38400u, 9600u}) {
    SerialSettings wanted{baud, 8, platform::Parity::kNone, platform::StopBits::kTwo, true};
    ASSERT_TRUE(serial().SetSettings(port_, wanted)) << baud;
    SerialSettings got;
    ASSERT_TRUE(serial().GetSettings(port_, &got));
    EXPECT_EQ(got.baud_rate, baud);
    EXPECT_EQ(got.stop_bits, platform::StopBits::kTwo);
    EXPECT_TRUE(got.parity_check);
  }
  // The loop above ends at 9600, so that is the speed a refused change has to leave in place.
  for (const uint32_t baud : {12345u, 0u}) {
    SerialSettings wanted;
    // The other fields keep their defaults, which leaves the speed as the reason for the refusal.
    wanted.baud_rate = baud;
    EXPECT_FALSE(serial().SetSettings(port_, wanted)) << baud;
    EXPECT_EQ(system().LastError(), static_cast<uint32_t>(EINVAL));
    SerialSettings got;
    ASSERT_TRUE(serial().GetSettings(port_, &got));
    EXPECT_EQ(got.baud_rate, 9600u) << "a refused speed changes nothing";
  }
}

TEST_F(HostSerialTest, APortIsOpenedOnceAtATime) {
  // The port opened in SetUp is still held, so this second open in the same process must fail.
  EXPECT_EQ(serial().Open("COM3:"), platform::kInvalidHandle);
  EXPECT_EQ(system().LastError(), static_cast<uint32_t>(EBUSY));

  // Another process gets the same answer.
  const std::string path = pty_.slave_path();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto device = platform::host::SerialDevice::Open(path, false);
    // Both parts count: no device, and EBUSY as the reason. An open that failed for something else
    // would also end the child with 1.
    _exit(device == nullptr && platform::host::LastError() == EBUSY ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process got the port";

  ASSERT_TRUE(serial().Close(port_));
  port_ = serial().Open("COM3:");
  EXPECT_NE(port_, platform::kInvalidHandle) << "closing releases the port";
}

TEST_F(HostSerialTest, FailuresComeBackWithTheSystemsError) {
  EXPECT_EQ(serial().Open("COM4:"), platform::kInvalidHandle) << "no setting names COM4";
  EXPECT_EQ(system().LastError(), static_cast<uint32_t>(ENOENT));

  const std::string not_a_tty = folder_.path() + "/plain";
  // An ordinary file can be opened but has no line settings, so the open must notice that and
  // refuse it with ENOTTY.
  std::ofstream(not_a_tty) << "x";
  MakeBackend("[host]\nserial.COM5 = " + not_a_tty + "\n");
  EXPECT_EQ(serial().Open("COM5:"), platform::kInvalidHandle);
  EXPECT_EQ(system().LastError(), static_cast<uint32_t>(ENOTTY));

  uint32_t status = 0;
  // This handle was not given out by Open, so the call must fail with EBADF and not reach a
  // device.
  EXPECT_FALSE(serial().GetModemStatus(0x4242, &status));
  EXPECT_EQ(system().LastError(), static_cast<uint32_t>(EBADF));
}

// A hung-up line is not a quiet one: it is noted once, with its cause. From
// then on a write fails at once with the same error, and a read fails with
// it after sleeping out its own time-out, so that a caller polling a dead
// line keeps the pace of a quiet one without spending the CPU; the modem
// calls do not blame the missing modem lines for it.
TEST_F(HostSerialTest, ALineWhoseOtherEndHasGoneIsNotedAsHungUpAndReadsKeepTheirPace) {
  using platform::host::FailedStep;
  platform::host::ClearFailureNotes();
  pty_.CloseMaster();
  constexpr uint32_t kReadTimeoutMs = 300;
  // A spinning read would spend most of its time-out on the CPU.
  constexpr double kMostCpuMs = kReadTimeoutMs / 3.0;
  constexpr uint32_t kWriteTimeoutMs = 2000;
  SetTimeouts({0, 0, kReadTimeoutMs, 0, kWriteTimeoutMs});
  uint8_t byte = 0;
  uint32_t count = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const double cpu_before_ms = ThreadCpuMilliseconds();
    const double read_ms = MillisecondsOf([&] {
      EXPECT_FALSE(serial().Read(port_, &byte, 1, &count));
      EXPECT_EQ(system().LastError(), static_cast<uint32_t>(EIO));
    });
    EXPECT_GE(read_ms, kReadTimeoutMs) << "a dead line's read keeps its time-out";
    EXPECT_LT(ThreadCpuMilliseconds() - cpu_before_ms, kMostCpuMs) << "asleep, not spinning";
    const double write_ms = MillisecondsOf([&] {
      EXPECT_FALSE(serial().Write(port_, &byte, 1, &count));
      EXPECT_EQ(system().LastError(), static_cast<uint32_t>(EIO));
    });
    // Half the time-out: a write that waited it out is told apart however
    // loaded the machine.
    EXPECT_LT(write_ms, kWriteTimeoutMs / 2.0) << "a dead line's write fails at once";
  }
  uint32_t status = 0;
  EXPECT_FALSE(serial().GetModemStatus(port_, &status));
  const std::vector<platform::host::FailureNote> notes = platform::host::FailureNotes();
  ASSERT_EQ(notes.size(), 1u) << "the hang-up alone, once";
  EXPECT_EQ(notes[0].step, FailedStep::kLineHungUp);
  EXPECT_EQ(notes[0].path, pty_.slave_path());
  EXPECT_EQ(notes[0].error, EIO);
  EXPECT_EQ(notes[0].count, 1u);
}

// Bytes went out and none came back: the port says so when it closes, so
// that a bring-up that failed in silence can be told from one that failed
// on garbled replies. A later reply on the device withdraws the note: the
// engine answers there after all (a command it never answers, the s-mode
// command after a download, is no silent line).
TEST_F(HostSerialTest, APortThatSentAndNeverReceivedSaysSoWhenItCloses) {
  using platform::host::FailedStep;
  const Bytes command = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
  struct Case {
    const char* what;
    Bytes reply;
    bool noted;
  };
  // In this order, each on the port the one before reopened.
  const Case cases[] = {{"no reply", {}, true}, {"then a reply", {0x04}, false}};
  platform::host::ClearFailureNotes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t count = 0;
    ASSERT_TRUE(
        serial().Write(port_, command.data(), static_cast<uint32_t>(command.size()), &count));
    EXPECT_EQ(pty_.Read(command.size()), command);
    if (!c.reply.empty()) MakeAvailable(c.reply);
    ASSERT_TRUE(serial().Close(port_));
    const std::vector<platform::host::FailureNote> notes = platform::host::FailureNotes();
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u);
    if (c.noted) {
      EXPECT_EQ(notes[0].step, FailedStep::kNoReply);
      EXPECT_EQ(notes[0].path, pty_.slave_path());
      EXPECT_EQ(notes[0].detail, "not one byte came back");
    }
    port_ = serial().Open("COM3:");
    ASSERT_NE(port_, platform::kInvalidHandle);
  }
}

// The notes stay few: the first of each step, path and error, up to the
// bound, however many failures come; a repeat counts up.
TEST_F(HostSerialTest, FailureNotesKeepEachErrorOfAPathUpToTheirBound) {
  using platform::host::FailedStep;
  using platform::host::kMostNotes;
  platform::host::ClearFailureNotes();
  const std::string path = folder_.path() + "/later";
  std::string settings = "[host]\nserial.COM1 = " + path + "\n";
  constexpr int kMissing = 20;
  for (int n = 2; n < 2 + kMissing; ++n) {
    settings += "serial.COM" + std::to_string(n) + " = " + folder_.path() + "/missing" +
                std::to_string(n) + "\n";
  }
  MakeBackend(settings);
  // One path, two errors: missing first, then not a tty.
  EXPECT_EQ(serial().Open("COM1:"), platform::kInvalidHandle);
  std::ofstream(path) << "x";
  EXPECT_EQ(serial().Open("COM1:"), platform::kInvalidHandle);
  EXPECT_EQ(serial().Open("COM1:"), platform::kInvalidHandle);
  for (int n = 2; n < 2 + kMissing; ++n) {
    EXPECT_EQ(serial().Open(("COM" + std::to_string(n) + ":").c_str()), platform::kInvalidHandle);
  }
  const std::vector<platform::host::FailureNote> notes = platform::host::FailureNotes();
  ASSERT_EQ(notes.size(), kMostNotes) << "22 failures, bounded";
  EXPECT_EQ(notes[0].path, path);
  EXPECT_EQ(notes[0].error, ENOENT);
  EXPECT_EQ(notes[1].path, path);
  EXPECT_EQ(notes[1].error, ENOTTY);
  EXPECT_EQ(notes[1].count, 2u) << "the same failure again counts up";
  EXPECT_EQ(notes.back().path, folder_.path() + "/missing" + std::to_string(kMostNotes - 1))
      << "the first ones are kept";
}

// One set of extra settings lines and what the modem calls should then give. The status value is
// compared only where the read is meant to succeed.
struct CtsCase {
  const char* settings;
  bool status_ok;
  uint32_t status;
  bool rts_ok;
};

TEST_F(HostSerialTest, APortWithoutModemLinesHasCtsOnlyWhenAssumed) {
  const CtsCase cases[] = {
      {"", false, 0, false},
      {"[host]\nserial.assume_cts = true\n", true, platform::kModemCtsOn, true},
  };
  // Each case opens the same slave through a backend of its own, so the port from SetUp has to be
  // released first, and each case closes its port for the next.
  ASSERT_TRUE(serial().Close(port_));
  for (const CtsCase& c : cases) {
    SCOPED_TRACE(c.settings);
    MakeBackend(c.settings);
    const platform::Handle port = serial().Open("COM3:");
    ASSERT_NE(port, platform::kInvalidHandle);
    uint32_t status = 0xDEAD;
    EXPECT_EQ(serial().GetModemStatus(port, &status), c.status_ok);
    if (c.status_ok) {
      EXPECT_EQ(status, c.status);
    } else {
      // Which error it is depends on how the system refuses the request for such a device, so the
      // test asks just for one to be set.
      EXPECT_NE(system().LastError(), 0u);
    }
    EXPECT_EQ(serial().SetRts(port, true), c.rts_ok);
    EXPECT_EQ(serial().SetRts(port, false), c.rts_ok);
    ASSERT_TRUE(serial().Close(port));
  }
}

// The modem lines of a device as the stand-in for the line requests keeps
// them, and the requests made.
struct ModemLines {
  struct Request {
    unsigned long request;
    int bits;  // what was given, or for TIOCMGET what was answered
    bool operator==(const Request&) const = default;
  };
  static inline int lines = 0;
  static inline std::vector<Request> requests;

  // Acts as the system call would on the kept lines and reports success. The request is recorded
  // after it was carried out, so for TIOCMGET the entry holds the answer and not whatever the
  // caller's variable held before.
  static int Answer(int, unsigned long request, int* bits) {
    if (request == TIOCMBIS) lines |= *bits;
    if (request == TIOCMBIC) lines &= ~*bits;
    if (request == TIOCMGET) *bits = lines;
    requests.push_back({request, *bits});
    return 0;
  }
};

TEST_F(HostSerialTest, RtsChangesAndTheCtsReadMakeTheirModemLineRequests) {
  // A pseudo-terminal has no modem lines, so the requests are answered here. The port is already
  // open by now, and the previous function returns when this object goes out of scope.
  ScopedStandIn<platform::host::ModemLineRequest> stand_in(platform::host::SetModemLineRequest,
                                                           ModemLines::Answer);
  ModemLines::lines = TIOCM_DTR;
  struct RtsCase {
    bool on;
    ModemLines::Request request;
    int lines_after;  // DTR is not touched
  };
  const RtsCase rts_cases[] = {
      {true, {TIOCMBIS, TIOCM_RTS}, TIOCM_DTR | TIOCM_RTS},
      {false, {TIOCMBIC, TIOCM_RTS}, TIOCM_DTR},
  };
  // The order matters: the lines are not reset between cases, so the drop starts from the DTR and
  // RTS left by the raise.
  for (const RtsCase& c : rts_cases) {
    SCOPED_TRACE(c.on ? "raise RTS" : "drop RTS");
    ModemLines::requests.clear();
    EXPECT_TRUE(serial().SetRts(port_, c.on));
    // Comparing the whole list proves a single request carrying the RTS bit alone, with no reading
    // of all lines and writing them back.
    EXPECT_EQ(ModemLines::requests, std::vector<ModemLines::Request>{c.request});
    EXPECT_EQ(ModemLines::lines, c.lines_after);
  }

  struct CtsRead {
    int lines;
    uint32_t status;
  };
  // The second case has other lines up but not CTS, so a status taken from the wrong bit would
  // show.
  const CtsRead cts_cases[] = {
      {TIOCM_CTS, platform::kModemCtsOn},
      {TIOCM_RTS | TIOCM_DSR | TIOCM_CD, 0},
  };
  for (const CtsRead& c : cts_cases) {
    SCOPED_TRACE(c.lines);
    ModemLines::lines = c.lines;
    ModemLines::requests.clear();
    uint32_t status = 0xDEAD;
    EXPECT_TRUE(serial().GetModemStatus(port_, &status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ModemLines::requests, (std::vector<ModemLines::Request>{{TIOCMGET, c.lines}}));
  }
}

// The driver's serial layer, unchanged, on the host: open with the fixed
// time-outs, the RTS/CTS handshake, a send and a received packet, the port
// log file and a read failure with its system error on the debugger output.
TEST_F(HostSerialTest, TheDriverTalksToTheEngineThroughTheHostPort) {
  // The driver opens the port itself, and that would fail while the fixture still holds it.
  ASSERT_TRUE(serial().Close(port_));
  const std::string debug_file = folder_.path() + "/debug.txt";
  // The handshake below needs CTS, which a pseudo-terminal cannot give, so the settings have it
  // assumed.
  MakeBackend("[host]\nserial.assume_cts = yes\ndebug.output = file:" + debug_file + "\n");
  host().Install();

  ASSERT_TRUE(SerOpen());
  EXPECT_EQ(SerGetReadTimeout(), 850u);
  ASSERT_TRUE(SerSetBaudrate(kBaud115200));
  // The log mode is set before the first send so that both directions land in the file.
  SetPortLogMode(kPortLogFile);
  ASSERT_TRUE(SerSetRTS());
  ASSERT_TRUE(SerSend(kAck.data(), static_cast<uint32_t>(kAck.size())));
  // The handshake encloses the send: RTS is raised first and dropped after it, with the number of
  // bytes just sent handed over.
  ASSERT_TRUE(SerClearRTS(static_cast<uint32_t>(kAck.size())));
  EXPECT_EQ(pty_.Read(kAck.size()), kAck);

  pty_.Write(kAck);
  uint8_t buffer[256] = {};
  uint32_t length = 0;
  ASSERT_TRUE(SerReceive(buffer, &length));
  EXPECT_EQ(Bytes(buffer, buffer + length), kAck);
  // Each transfer is one line: a direction, the bytes in hexadecimal and a CR LF, in the order
  // they happened.
  EXPECT_EQ(ReadWholeFile(FilesFolder() + "/VynPortLog.txt"),
            "send:04 D0 00 00 FF 2C\r\nrecv:04 D0 00 00 FF 2C\r\n");

  pty_.CloseMaster();
  EXPECT_FALSE(SerReceive(buffer, &length));
  // The 5 at the end is EIO, the system's error for a line whose other end has gone, carried
  // through to the driver's message.
  EXPECT_EQ(ReadWholeFile(debug_file), "Excep@K,1,[VYN] ReadFile3 failed 5\r\n");
  EXPECT_TRUE(SerClose());
}

}  // namespace
}  // namespace vyn::test

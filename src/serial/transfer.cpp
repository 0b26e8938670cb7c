#include "serial/transfer.h"

#include "interface/debug_message.h"
#include "interface/driver_state.h"
#include "platform/os.h"
#include "serial/port_log.h"
#include "serial/serial_port.h"

namespace vyn {

namespace {

bool PortOpen() { return g_state.SerialPort != os::kInvalidHandle; }

// The bytes following a length byte: the rest of the packet and its
// checksum, 256 of them for the longest packet.
constexpr uint32_t RestCount(uint8_t length_byte) { return length_byte + 1u; }

// A buffer of the longest packet holds its length byte and what follows the
// largest one; one byte less and the read of the rest would overrun it.
static_assert(kLongestPacketBytes == 1 + RestCount(0xFF));
static_assert(kLongestPacketBytes == 257);

bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) {
  *received = 0;
  return os::SerialRead(g_state.SerialPort, buffer, count, received);
}

// Sets the single-byte read time-out for one receive and puts the previous
// one back afterwards, touching the port only when they differ. When the
// previous one cannot be read (0), the port is left as it is: putting back 0
// would leave it with the shortest time-out, and every later receive would
// fail; setting ours without a way back would leave it with ours.
class ScopedReadTimeout {
 public:
  explicit ScopedReadTimeout(uint32_t t_ms)
      : saved_ms_(SerGetReadTimeout()), change_(saved_ms_ != 0 && saved_ms_ != t_ms) {
    if (change_) SerSetReadTimeout(t_ms);
  }
  ~ScopedReadTimeout() {
    if (change_) SerSetReadTimeout(saved_ms_);
  }
  ScopedReadTimeout(const ScopedReadTimeout&) = delete;
  ScopedReadTimeout& operator=(const ScopedReadTimeout&) = delete;

 private:
  uint32_t saved_ms_;
  bool change_;
};

}  // namespace

bool SerSend(const uint8_t* bytes, uint32_t count) {
  if (!PortOpen()) return false;
  uint32_t written = 0;
  if (!os::SerialWrite(g_state.SerialPort, bytes, count, &written)) return false;
  PortLogSend(bytes, written);
  return true;
}

bool SerReceive(uint8_t* buffer, uint32_t* length) {
  bool quiet = false;
  return SerReceive(buffer, length, &quiet);
}

bool SerReceive(uint8_t* buffer, uint32_t* length, bool* quiet) {
  *quiet = false;
  if (!PortOpen()) return false;

  uint32_t n = 0;
  for (int attempt = 0; attempt < kReceiveAttempts && n == 0; ++attempt) {
    if (!Read(buffer, 1, &n)) {
      DebugMessagef("Excep@K,1,[VYN] ReadFile3 failed %X\r\n", os::LastError());
      return false;
    }
  }
  *quiet = n == 0;
  if (n == 0 || buffer[0] == 0) return false;

  const uint32_t count = RestCount(buffer[0]);
  for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
    if (!Read(buffer + 1, count, &n)) {
      DebugMessagef("Excep@K,1,[VYN] ReadFile4 failed %X\r\n", os::LastError());
      return false;
    }
    PortLogReceive(buffer, n + 1);
    if (n == count) {
      *length = n + 1;
      return true;
    }
    if (n != 0) return false;  // a partial packet is not completed
  }
  return false;
}

void SerDrainReplies(uint32_t outstanding) {
  if (!PortOpen()) return;
  uint8_t packet[kLongestPacketBytes];
  for (; outstanding != 0; --outstanding) {
    uint32_t n = 0;
    if (!Read(packet, 1, &n) || n == 0) break;  // quiet for a read time-out
    uint32_t rest = 0;
    if (packet[0] != 0 && !Read(packet + 1, RestCount(packet[0]), &rest)) break;
    PortLogReceive(packet, rest + 1);
  }
}

bool SerReceiveWithTimeout(uint8_t* buffer, uint32_t* length, uint32_t t_ms) {
  if (!PortOpen()) return false;
  ScopedReadTimeout timeout(t_ms);

  uint32_t n = 0;
  bool ok = Read(buffer, 1, &n);
  if (ok && buffer[0] != 0) {
    ok = Read(buffer + 1, RestCount(buffer[0]), &n);
    *length = n + 1;
    PortLogReceive(buffer, n + 1);
  }
  return ok;
}

bool SerReceiveDnld(uint8_t* buffer, uint32_t count) {
  if (!PortOpen()) return false;
  ScopedReadTimeout timeout(kDownloadReadTimeoutMs);

  uint32_t n = 0;
  if (!Read(buffer, count, &n)) return false;
  PortLogReceive(buffer, n);
  return true;
}

}  // namespace vyn

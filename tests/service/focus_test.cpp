/*
 * Exercises focus requests against a scripted engine on the simulated serial line. A start sets
 * the status to 1 and wakes a worker, which sends a position packet carrying the tail of the last
 * decode, then a move packet carrying the time, and the status returns to 0 when the move is over.
 * The fixture cuts the incoming bytes into packets, records them and lets the test's answer
 * function choose each reply. Worker and test run on separate threads, so tests wait for the
 * status or a packet count before they check, and the scan lock orders moves against scan starts.
 */
#include "service/focus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "board/map_io.h"
#include "board/power_lines.h"
#include "board/worker_fixture.h"
#include "board/workers.h"
#include "interface/driver_state.h"
#include "protocol/packet.h"
#include "serial/serial_port.h"
#include "sim/board_windows.h"
#include "support/packets.h"
#include "support/scripted_peer.h"

namespace vyn::test {
namespace {

using platform::Call;
using sim::kNsPerMs;
using Answer = std::function<std::optional<Bytes>(const Bytes& packet)>;

// The length byte 4 covers the bytes up to the checksum. They add up to 0x04 + 0xD0 = 0xD4, and
// the checksum is 0x10000 - 0xD4 = 0xFF2C, high byte first.
const Bytes kAck = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2C};
// The same reply with its checksum one too high.
const Bytes kAckBadSum = {0x04, 0xD0, 0x00, 0x00, 0xFF, 0x2D};
const std::string kPositionFailed = "Excep@K,1,[VYN] sending pos failed\r\n";

// The length 0x0F is the 7 bytes here plus a tail of 8, so the tail must be exactly 8 bytes long.
// Framed then appends the two checksum bytes, which the length does not count.
Bytes PositionPacket(const Bytes& tail) {
  Bytes packet = {0x0F, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF4};
  packet.insert(packet.end(), tail.begin(), tail.end());
  return Framed(packet);
}

Bytes MovePacket(uint8_t t) { return Framed({0x08, 0xC6, 0x00, 0x00, 0xFF, 0x4F, 0xF3, t}); }

// Position and move packets differ in byte 6, 0xF4 against 0xF3; the size check keeps shorter
// packets from being indexed there.
bool IsMove(const Bytes& packet) { return packet.size() > 6 && packet[6] == 0xF3; }

// Answers that an engine may give: to the position packet, then to the move.
Answer Replies(std::optional<Bytes> position, std::optional<Bytes> move) {
  // Captures both replies by value, so the function stays valid after the arguments are gone. An
  // empty reply means the engine stays silent.
  return [=](const Bytes& packet) { return IsMove(packet) ? move : position; };
}

// An engine stand-in on the line, answering each whole packet it receives.
class FocusTest : public WorkerTest {
 protected:
  // The peer and its byte handler are in place before the port opens, so nothing the host sends is
  // missed.
  void SetUp() override {
    WorkerTest::SetUp();
    peer_ = std::make_unique<ScriptedPeer>(terminal().line());
    peer_->FollowRts();
    peer_->on_byte = [this](uint8_t) { AnswerWholePackets(); };
    ASSERT_TRUE(SerOpen());
    ASSERT_TRUE(SerClearRTS(0));
  }
  void TearDown() override {
    // A worker still held at a faulted call could not end, so the hold is lifted first.
    faults.Release();
    ResetDriverState();  // the workers end before the peer they talk to
    peer_.reset();
    WorkerTest::TearDown();
  }

  void AnswerWholePackets() {
    Bytes& in = peer_->received;
    // A packet is complete at its length plus two checksum bytes: a move with length 8 takes 10.
    // Bytes of an incomplete packet stay in the buffer for the next call, and the empty check
    // comes first because in[0] is read after it.
    while (!in.empty() && in.size() >= in[0] + 2u) {
      const Bytes packet(in.begin(), in.begin() + in[0] + 2);
      in.erase(in.begin(), in.begin() + in[0] + 2);
      packets_.push_back(packet);
      if (std::optional<Bytes> reply = answer(packet)) peer_->Send(*reply);
    }
  }

  // Returns a copy made under the terminal lock, so the caller can examine it while the worker
  // goes on sending.
  std::vector<Bytes> Packets() {
    auto lock = terminal().Lock();
    return packets_;
  }
  void ClearPackets() {
    auto lock = terminal().Lock();
    packets_.clear();
  }
  // Zero tells that the request is over, not that it succeeded.
  bool WaitForStatusZero() {
    return Eventually([] { return LSCHwReadFocusSstatus() == 0; });
  }
  // When the last byte the host sent left the line.
  uint64_t LastSentEndNs() {
    auto lock = terminal().Lock();
    for (auto it = terminal().line().wire().rbegin(); it != terminal().line().wire().rend(); ++it) {
      if (it->direction == sim::Direction::kHostToPeer) return it->end_ns;
    }
    return 0;
  }

  // By default the position is acknowledged and the move is not, which makes the worker sit out
  // its whole wait.
  Answer answer = Replies(kAck, std::nullopt);

 private:
  std::unique_ptr<ScriptedPeer> peer_;
  std::vector<Bytes> packets_;  // whole packets the engine received, checksum included
};

TEST_F(FocusTest, TheMoveTimeIsTheValueInHundredsKeptToEightBitsAndBoundsTheWait) {
  StartWorkers();
  struct Case {
    uint32_t value;
    uint8_t t;
  };
  // 250 / 100 gives 2. 25600 / 100 is 256, whose low eight bits are 0. 0xFFFFFFFF / 100 is
  // 0x28F5C28, which leaves 0x28 = 40, a wait of 4000 ms.
  for (const Case& c :
       {Case{250, 2}, Case{99, 0}, Case{100, 1}, Case{25600, 0}, Case{0xFFFFFFFF, 0x28}}) {
    SCOPED_TRACE(c.value);
    ClearPackets();
    EXPECT_EQ(LSCHwFocusStart(c.value), LscResultSuccess);
    ASSERT_TRUE(WaitForStatusZero());
    const std::vector<Bytes> packets = Packets();
    // One position and one move: an unanswered move is not sent again.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1], MovePacket(c.t));
    // The engine stays silent: the worker waits t x 100 ms (at least 1 ms).
    const uint64_t wait_ns = now_ns() - LastSentEndNs();
    const uint64_t expected_ns = (c.t == 0 ? 1 : c.t * 100u) * kNsPerMs;
    EXPECT_GE(wait_ns, expected_ns);
    EXPECT_LT(wait_ns, expected_ns + 5 * kNsPerMs);
  }
}

TEST_F(FocusTest, ThePositionPacketCarriesTheTailOfTheLastDecode) {
  StartWorkers();
  LSCHwFocusStart(300);
  ASSERT_TRUE(WaitForStatusZero());
  const Bytes tail = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // Written only once the first request is over. The first position packet carries zeros and the
  // second these bytes, so the tail is taken anew for each request.
  std::memcpy(g_state.LastDecodeTail, tail.data(), tail.size());
  LSCHwFocusStart(300);
  ASSERT_TRUE(WaitForStatusZero());
  EXPECT_EQ(Packets(), (std::vector<Bytes>{PositionPacket(Bytes(8, 0)), MovePacket(3),
                                           PositionPacket(tail), MovePacket(3)}));
}

TEST_F(FocusTest, TheStatusReadsOneUntilTheMoveIsOverWhetherItWorkedOrNot) {
  StartWorkers();
  // The second engine answers nothing, so that request fails at the position; the status must
  // still return to 0.
  for (const Answer& engine : {Replies(kAck, kAck), Replies(std::nullopt, std::nullopt)}) {
    answer = engine;
    {
      // Holding the terminal keeps the worker from getting anywhere.
      auto lock = terminal().Lock();
      EXPECT_EQ(LSCHwFocusStart(250), LscResultSuccess);
      // The worker cannot have run yet, so the 1 comes from the start call itself. A caller
      // polling right after the start therefore never takes the old 0 for a finished move.
      EXPECT_EQ(LSCHwReadFocusSstatus(), 1);
    }
    EXPECT_TRUE(WaitForStatusZero());
  }
}

TEST_F(FocusTest, FocusMoveSendsTheMoveOnlyAfterTheEngineTookThePosition) {
  struct Case {
    const char* name;
    Answer engine;
    bool moved;
    size_t packets;  // position attempts, then the move
    std::vector<std::string> messages;
  };
  // Silence after the move still counts as moved, while a corrupt reply does not. An unanswered
  // position is tried five times and no move follows, so 5 packets means five positions.
  const Case cases[] = {
      {"both answered", Replies(kAck, kAck), true, 2, {}},
      {"move unanswered", Replies(kAck, std::nullopt), true, 2, {}},
      {"move reply corrupt",
       Replies(kAck, kAckBadSum),
       false,
       2,
       {"Excep@K,1,[VYN] receiving trans response invalid sum\r\n"}},
      {"position unanswered", Replies(std::nullopt, kAck), false, 5, {kPositionFailed}},
  };
  const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPackets();
    terminal().ClearDebugLines();
    answer = c.engine;
    // FocusMove is called directly here, without the start that would set the status. Setting it
    // by hand shows that every outcome clears it.
    g_state.FocusStatus = 1;
    EXPECT_EQ(FocusMove(500, tail, 1), c.moved);
    EXPECT_EQ(g_state.FocusStatus, 0);
    EXPECT_EQ(debug_lines(), c.messages);
    const std::vector<Bytes> packets = Packets();
    // Must hold before back() below, which needs at least one packet.
    ASSERT_EQ(packets.size(), c.packets);
    EXPECT_EQ(IsMove(packets.back()), c.packets == 2);
  }
}

// A second start while the worker serves the first: the end of the first
// move must not say "done", since the second one is still to come. The start
// lands after the worker took its request and before it read the position
// (held at the scan lock, the first move then goes to the second position),
// or in the middle of the first move.
TEST_F(FocusTest, AStartDuringAMoveKeepsTheStatusUntilItsOwnMoveIsOver) {
  StartWorkers();
  struct Case {
    const char* name;
    bool at_the_scan_lock;
    uint8_t first_move_time;
  };
  // In the first case the second start replaces 250 with 500 before the worker reads it, so both
  // moves carry 5. In the second case 250 was already read, so the moves carry 2 and then 5.
  const Case cases[] = {
      {"between the request and the position", true, 5},
      {"in the middle of the first move", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPackets();
    std::atomic<int> positions{0};
    // Stays -1 if no second position packet arrives, which fails the check below.
    std::atomic<int32_t> status_at_second_position{-1};
    answer = [&](const Bytes& packet) -> std::optional<Bytes> {
      // The counter advances only for position packets, since IsMove is tested first; it reads 1
      // at the second of them.
      if (!IsMove(packet) && positions++ == 1) {
        status_at_second_position = LSCHwReadFocusSstatus();
      }
      return kAck;
    };
    if (c.at_the_scan_lock) {
      ScanLock.Enter();
      ASSERT_EQ(LSCHwFocusStart(250), LscResultSuccess);
      // One waiter means the worker has taken the first request and now stands at the lock. Only
      // then does the second start fall between request and position.
      ASSERT_TRUE(Eventually([] { return ScanLock.Waiting() == 1; }));
      ASSERT_EQ(LSCHwFocusStart(500), LscResultSuccess);
      ScanLock.Leave();
    } else {
      // Stops the worker at its next serial read, by which time it has taken the position 250.
      faults.HoldNext(Call::kSerialRead);
      ASSERT_EQ(LSCHwFocusStart(250), LscResultSuccess);
      ASSERT_TRUE(faults.WaitHeld());
      ASSERT_EQ(LSCHwFocusStart(500), LscResultSuccess);
      faults.Release();
    }
    // Two full rounds of position and move; fewer would mean that the second start was lost.
    ASSERT_TRUE(Eventually([&] { return Packets().size() == 4; }));
    ASSERT_TRUE(WaitForStatusZero());
    EXPECT_EQ(status_at_second_position, 1) << "the first move's end left the second pending";
    const std::vector<Bytes> packets = Packets();
    EXPECT_EQ(packets[1], MovePacket(c.first_move_time));
    EXPECT_EQ(packets[3], MovePacket(5));
  }
}

TEST_F(FocusTest, AScanStartWaitsUntilTheMoveInProgressIsOver) {
  ASSERT_TRUE(InitMapIo());
  StartWorkers();
  std::thread scan_start;
  std::atomic<bool> scan_start_waited{false};
  std::atomic<int32_t> status_at_scan_start{-1};
  answer = [&](const Bytes& packet) -> std::optional<Bytes> {
    if (!IsMove(packet)) return kAck;
    // The move is under way: a scan start made now must wait for the lock.
    scan_start = std::thread([&] {
      ScanLock.Enter();
      // Read while holding the lock and before the trigger: a 0 here shows that the move clears
      // the status before it gives up the lock.
      status_at_scan_start = LSCHwReadFocusSstatus();
      MdlTriggerOn();
      ScanLock.Leave();
    });
    // The acknowledgement is withheld until the scan start is queued at the lock, so the move is
    // certain to be unfinished when the scan start asks for it.
    scan_start_waited = Eventually([] { return ScanLock.Waiting() == 1; });
    return kAck;
  };
  // Finds the register write by which the trigger is pulled; empty until it has happened.
  auto trigger_write = [&]() -> std::optional<sim::RegisterAccess> {
    for (const sim::RegisterAccess& w : terminal().board().Writes()) {
      if (w.base == sim::kControlGpioBase && w.offset == 0x190 && w.value == 0x80000) return w;
    }
    return std::nullopt;
  };

  LSCHwFocusStart(250);
  ASSERT_TRUE(terminal().WaitUntil([&] { return trigger_write().has_value(); }));
  // Joined only after the trigger write was seen, by which time the answer function has assigned
  // the thread.
  scan_start.join();
  EXPECT_TRUE(scan_start_waited);
  EXPECT_EQ(status_at_scan_start, 0) << "the move was over when the scan start got the lock";
  // Each reply byte overwrites the last, so this ends as the end time of the final one, the move's
  // reply.
  uint64_t reply_end_ns = 0;
  for (const sim::WireByte& byte : terminal().line().wire()) {
    if (byte.direction == sim::Direction::kPeerToHost) reply_end_ns = byte.end_ns;
  }
  EXPECT_GE(trigger_write()->time_ns, reply_end_ns) << "the trigger moved after the move's reply";
}

// Needs no scripted engine or open port, because no request here gets as far as the line.
class FocusWithoutWorkerTest : public WorkerTest {};

// Nothing would ever clear the status: the request is dropped instead.
TEST_F(FocusWithoutWorkerTest, TheStartIsDroppedAndTheStatusStaysZero) {
  struct Case {
    const char* name;
    std::function<void(HoldingFaultPlan&)> prepare;
  };
  // The order of arming matters. The event creation must fail while the workers start, so it is
  // armed before; the wake must fail at the focus start, so it is armed after, where no call made
  // during startup can use it up.
  const Case cases[] = {
      {"no worker started", [](HoldingFaultPlan&) {}},
      {"worker without its event",
       [](HoldingFaultPlan& plan) {
         plan.FailNth(Call::kCreateEvent, 1);
         StartWorkers();
       }},
      {"worker cannot be woken",
       [](HoldingFaultPlan& plan) {
         StartWorkers();
         plan.FailNth(Call::kSetEvent, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartTerminal();
    c.prepare(faults);
    // The start reports success even when the request is dropped; only the status of 0 shows that
    // no move is pending.
    EXPECT_EQ(LSCHwFocusStart(250), LscResultSuccess);
    EXPECT_EQ(LSCHwReadFocusSstatus(), 0);
  }
}

}  // namespace
}  // namespace vyn::test

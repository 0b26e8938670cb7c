#include "board/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "board/worker_fixture.h"
#include "interface/driver_reset.h"
#include "interface/driver_state.h"
#include "support/write_watch.h"

namespace vyn::test {
namespace {

using platform::Call;

const std::string kThreadFailed = "Excep@K,1,[VYN],CreateThread buzzer failed,E\r\n";
const std::string kEventFailed = "Excep@K,1,[VYN],CreateEvent buzzer failed,E\r\n";

class WorkersTest : public WorkerTest {
 protected:
  // A fresh terminal and both workers started and waiting for their event.
  void StartWaitingWorkers() {
    RestartTerminal();
    faults.StopFailing();
    const int waits = faults.Count(Call::kWaitForEvent);
    StartWorkers();
    ASSERT_TRUE(Eventually([&] { return faults.Count(Call::kWaitForEvent) == waits + 2; }))
        << "both workers wait";
  }
  // Fresh workers, and the one `wake` wakes held in its next wait, which is
  // to fail: the worker is about to end.
  void HoldInTheWaitThatEnds(void (*wake)()) {
    ASSERT_NO_FATAL_FAILURE(StartWaitingWorkers());
    faults.FailAlways(Call::kWaitForEvent);
    faults.HoldNext(Call::kWaitForEvent);
    wake();
    ASSERT_TRUE(faults.WaitHeld());
    ASSERT_TRUE(Eventually([] { return LSCHwReadFocusSstatus() == 0; }));
  }
  size_t Requests() {
    auto lock = terminal().Lock();
    return terminal().control().requests().size();
  }
  // The codes of the control driver's requests from the `first` on.
  std::vector<uint32_t> RequestCodesFrom(size_t first) {
    auto lock = terminal().Lock();
    const auto& requests = terminal().control().requests();
    std::vector<uint32_t> codes;
    for (size_t i = first; i < requests.size(); ++i) codes.push_back(requests[i].code);
    return codes;
  }
  // Whether LSCHwBuzzer went through a worker: a worker cannot reach the
  // control driver while this thread holds the terminal.
  bool BuzzerServedByWorker() {
    const size_t before = Requests();
    {
      auto lock = terminal().Lock();
      LSCHwBuzzer(0);
      if (Requests() != before) return false;
    }
    EXPECT_TRUE(
        terminal().WaitUntil([&] { return terminal().control().requests().size() > before; }));
    return true;
  }
};

TEST_F(WorkersTest, StartedOncePerProcessEachWithItsEventReady) {
  StartWorkers();
  const platform::Handle focus = g_state.FocusEvent;
  const platform::Handle buzzer = g_state.BuzzerEvent;
  EXPECT_NE(focus, platform::kNullHandle);
  EXPECT_NE(buzzer, platform::kNullHandle);
  EXPECT_NE(focus, buzzer);
  EXPECT_TRUE(BuzzerServedByWorker());

  StartWorkers();
  EXPECT_EQ(faults.Count(Call::kCreateThread), 2) << "later calls reuse the workers";
  EXPECT_EQ(g_state.FocusEvent, focus);
  EXPECT_EQ(g_state.BuzzerEvent, buzzer);
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(WorkersTest, AWorkerThatCannotStartLeavesTheOtherRunning) {
  struct Case {
    const char* name;
    Call call;
    int nth;  // the focus worker's call comes first
    bool focus_event, buzzer_event;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"focus thread", Call::kCreateThread, 1, false, true, {}},
      {"buzzer thread", Call::kCreateThread, 2, true, false, {kThreadFailed}},
      {"focus event", Call::kCreateEvent, 1, false, true, {}},
      {"buzzer event", Call::kCreateEvent, 2, true, false, {kEventFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartTerminal();
    faults.FailNth(c.call, c.nth);
    StartWorkers();
    EXPECT_EQ(g_state.FocusEvent != platform::kNullHandle, c.focus_event);
    EXPECT_EQ(g_state.BuzzerEvent != platform::kNullHandle, c.buzzer_event);
    EXPECT_EQ(debug_lines(), c.messages);
    // Without its worker the buzzer still sounds, on the caller's thread.
    EXPECT_EQ(BuzzerServedByWorker(), c.buzzer_event);
  }
}

TEST_F(WorkersTest, ResetEndsTheWorkersOnlyAfterTheSoundInProgress) {
  StartWorkers();
  faults.HoldNext(Call::kDeviceOpen);
  LSCHwBuzzer(1);
  ASSERT_TRUE(faults.WaitHeld());
  std::thread reset([] { ResetDriverState(); });
  faults.Release();
  reset.join();
  EXPECT_EQ(Requests(), 2u) << "stop and sound were both sent before the worker ended";
  EXPECT_EQ(g_state.BuzzerEvent, platform::kNullHandle);
  EXPECT_FALSE(g_workers_started);

  // The next start makes fresh workers.
  StartWorkers();
  EXPECT_EQ(faults.Count(Call::kCreateThread), 4);
  EXPECT_TRUE(BuzzerServedByWorker());
}

// A wake-up that fails at the stop is tried again: the worker it was for
// would otherwise wait for ever, and the stop with it.
TEST_F(WorkersTest, AStopWhoseWakeUpFailsWakesTheWorkerAgain) {
  for (const int nth : {1, 2}) {  // the focus worker's event, the buzzer's
    SCOPED_TRACE(nth);
    ASSERT_NO_FATAL_FAILURE(StartWaitingWorkers());
    const int sets = faults.Count(Call::kSetEvent);
    const int fired = faults.Fired(Call::kSetEvent);
    faults.FailNth(Call::kSetEvent, nth);
    ResetDriverState();
    EXPECT_EQ(faults.Fired(Call::kSetEvent), fired + 1);
    EXPECT_GE(faults.Count(Call::kSetEvent), sets + 3) << "the failed wake-up was tried again";
    EXPECT_FALSE(g_workers_started);
    EXPECT_EQ(g_state.FocusEvent, platform::kNullHandle);
    EXPECT_EQ(g_state.BuzzerEvent, platform::kNullHandle);
  }
}

// A wait that fails would fail again: the worker ends after one attempt,
// and its requests take the way they take when it never started.
TEST_F(WorkersTest, AWorkerWhoseWaitFailsEndsAndItsRequestsFallBack) {
  struct Case {
    const char* name;
    void (*wake)();
    platform::Handle* event;
    bool buzzer_worker_left;
  };
  const Case cases[] = {
      {"buzzer", [] { LSCHwBuzzer(0); }, &g_state.BuzzerEvent, false},
      {"focus", [] { LSCHwFocusStart(250); }, &g_state.FocusEvent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartWaitingWorkers());
    const int waits = faults.Count(Call::kWaitForEvent);
    faults.FailAlways(Call::kWaitForEvent);
    c.wake();
    EXPECT_TRUE(
        Eventually([&] { return std::atomic_ref(*c.event).load() == platform::kNullHandle; },
                   std::chrono::seconds(2)))
        << "the worker ended";
    EXPECT_EQ(faults.Count(Call::kWaitForEvent), waits + 1) << "one failed wait, not a spin";
    faults.StopFailing();

    EXPECT_EQ(BuzzerServedByWorker(), c.buzzer_worker_left) << "else played on the caller's thread";
    if (c.event == &g_state.FocusEvent) {
      EXPECT_EQ(LSCHwFocusStart(250), LscResultSuccess);
      EXPECT_EQ(LSCHwReadFocusSstatus(), 0) << "nothing would ever clear it";
    }
  }
}

// A request in the instant a worker ends: its wait is about to fail while
// the request finds the event still set up and the worker still there. The
// worker is held in that wait; the request is neither lost (the buzzer plays
// once, as the worker leaves) nor left pending (the focus status goes back to
// 0, since no move will follow).
TEST_F(WorkersTest, ARequestAsTheWorkerEndsIsNeitherLostNorLeftPending) {
  struct Case {
    const char* name;
    void (*wake)();     // brings the worker round to its next wait
    void (*request)();  // made while it is held there
    platform::Handle* event;
    std::vector<uint32_t> played;  // control requests from the racing request on
  };
  const Case cases[] = {
      {"buzzer",
       [] { LSCHwBuzzer(0); },
       [] { LSCHwBuzzer(1); },
       &g_state.BuzzerEvent,
       {0x1002, 0x1001}},
      {"focus",
       [] { LSCHwFocusStart(250); },
       [] { LSCHwFocusStart(500); },
       &g_state.FocusEvent,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(HoldInTheWaitThatEnds(c.wake));
    const size_t before = Requests();
    c.request();
    faults.Release();
    EXPECT_TRUE(Eventually([&] {
      return std::atomic_ref(*c.event).load() == platform::kNullHandle;
    })) << "the worker ended";
    EXPECT_TRUE(Eventually([] { return LSCHwReadFocusSstatus() == 0; }));
    EXPECT_TRUE(terminal().WaitUntil(
        [&] { return terminal().control().requests().size() >= before + c.played.size(); }));
    EXPECT_EQ(RequestCodesFrom(before), c.played) << "played once";
    faults.StopFailing();
  }
}

// The other order of that instant: the request has read the event while the
// worker was still there, and hands its request over only once the worker
// has ended. It must find that out and play the sound itself, or put the
// status back to 0. The request is held at its write in between (of the
// pattern, of the request number), and there the worker, held in its failing
// wait, is let go and ends; a request made before shows its end (the worker
// plays that one's sound as it leaves, or clears its status).
TEST_F(WorkersTest, ARequestThatFoundTheWorkerAsItEndedIsNeitherLostNorLeftPending) {
  if (!WriteWatch::Available()) {
    GTEST_SKIP()
        << "no watchpoint in this build or on this system to hold the request between two steps";
  }
  struct Case {
    const char* name;
    void (*wake)();     // brings the worker round to its next wait
    void (*earlier)();  // made while it is held there
    void (*request)();  // held at its write of `between`
    const void* between;
    platform::Handle* event;
    size_t played_as_it_left;      // control requests of the leaving worker
    std::vector<uint32_t> played;  // control requests from the earlier request on
  };
  const Case cases[] = {
      {"buzzer",
       [] { LSCHwBuzzer(0); },
       [] { LSCHwBuzzer(1); },
       [] { LSCHwBuzzer(2); },
       &g_state.BuzzerPattern,
       &g_state.BuzzerEvent,
       2,
       {0x1002, 0x1001, 0x1002, 0x1001}},
      {"focus",
       [] { LSCHwFocusStart(250); },
       [] { LSCHwFocusStart(500); },
       [] { LSCHwFocusStart(750); },
       &g_state.FocusRequests,
       &g_state.FocusEvent,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(HoldInTheWaitThatEnds(c.wake));
    const size_t before = Requests();
    c.earlier();

    // The worker's last steps: its event cleared, then the earlier sound
    // played or the earlier status cleared.
    const std::function<bool()> worker_ended = [&] {
      return std::atomic_ref(*c.event).load() == platform::kNullHandle &&
             Requests() >= before + c.played_as_it_left && LSCHwReadFocusSstatus() == 0;
    };
    bool ended_while_held = false;
    {
      WriteWatch watch(c.between, [&] {
        faults.Release();
        ended_while_held = Eventually(worker_ended);
      });
      c.request();
      EXPECT_TRUE(watch.fired());
    }
    EXPECT_TRUE(ended_while_held) << "the worker ended while the request was held";
    // By now the leaving worker has played, and the request's own sound is
    // played on this thread.
    EXPECT_EQ(LSCHwReadFocusSstatus(), 0) << "no move will follow";
    EXPECT_EQ(RequestCodesFrom(before), c.played) << "each sound played once";
    faults.StopFailing();
  }
}

}  // namespace
}  // namespace vyn::test

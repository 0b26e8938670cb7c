// A signal handler that writes to the event log while its own thread is in
// the middle of a write (a caller that releases the trigger from its SIGINT
// handler, say): the handler's write must not wait for the lock its thread
// holds. The handler is made to run at that very point: the record's page is
// read-only, so the interrupted write's first store to it raises SIGSEGV, and
// the handler makes the page writable again before it writes. In a child
// process, so that a write that hangs fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "VynHw.h"
#include "board/event_log.h"
#include "interface/driver_state.h"

namespace vyn::test {
namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kWindowBytes = kEventRingOffset + kEventSlots * kEventRecordBytes;
// The first slot of the ring's second page.
constexpr uint32_t kSlotOnSecondPage = kPageBytes / kEventRecordBytes;
static_assert(kEventRingOffset % kPageBytes == 0);

uint8_t* g_window = nullptr;

uint8_t* SecondRingPage() { return g_window + kEventRingOffset + kPageBytes; }

void WriteFromTheHandler(int) {
  mprotect(SecondRingPage(), kPageBytes, PROT_READ | PROT_WRITE);
  LSCHwWriteLog(4145, 0, 0, 0, 0, 0, 0, 0);
}

uint32_t Word(uint32_t slot, uint32_t word) {
  uint32_t value;
  std::memcpy(&value, g_window + kEventRingOffset + slot * kEventRecordBytes + word * 4, 4);
  return value;
}

// The child's part: 0 when both records landed, the handler's after the one
// it interrupted.
int WriteInterruptedByAHandlerThatWrites() {
  void* window =
      mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (window == MAP_FAILED) return 2;
  g_window = static_cast<uint8_t*>(window);
  g_state.EventLogWindow = g_window;
  const uint32_t newest = kSlotOnSecondPage - 1;
  std::memcpy(g_window + kEventRingOffset, &newest, sizeof newest);
  struct sigaction action = {};
  action.sa_handler = WriteFromTheHandler;
  if (sigaction(SIGSEGV, &action, nullptr) != 0) return 3;
  if (mprotect(SecondRingPage(), kPageBytes, PROT_READ) != 0) return 4;

  if (LSCHwWriteLog(4111, 0, 0, 0, 0, 0, 0, 0) != 0) return 5;
  const bool both = Word(kSlotOnSecondPage, 0) == 4111 && Word(kSlotOnSecondPage + 1, 0) == 4145 &&
                    Word(0, 0) == kSlotOnSecondPage + 1;
  return both ? 0 : 6;
}

TEST(EventLogSignalTest, AHandlerThatWritesDuringAWriteOfItsThreadDoesNotWaitForIt) {
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(kPageBytes)) {
    GTEST_SKIP() << "the test puts a page boundary between two slots of the ring";
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WriteInterruptedByAHandlerThatWrites());

  // A write that waits for its own thread's lock never ends; the child is
  // given far more than it needs, then ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the handler's write waited for ever";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vyn::test

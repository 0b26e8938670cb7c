// The host's physical windows: file-backed shared memory that outlives the
// process and is shared between processes, GPIO registers that act like the
// module, and the refusals.
#include "platform/host/io_space.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_test.h"
#include "platform/host/failure_notes.h"
#include "platform/host/last_error.h"
#include "support/refused_window_accesses.h"

namespace vyn::test {
namespace {

using platform::host::HostIoSpace;

// Exercises the windows as separate users of one folder would: each HostIoSpace stands for one
// process's view, and forked children stand for real ones. State passes between them only through
// the window files in the folder. Some checks go through Read32 and Write32, where GPIO registers
// have side effects, and others touch the mapped memory directly to see what is really stored.
constexpr uint64_t kControlGpioBase = 0x48055000;
constexpr uint64_t kPadConfBase = 0x4A100000;
constexpr uint32_t kGpioBytes = 0x1A0;
constexpr uint32_t kPadConfBytes = 0x710;
constexpr uint32_t kRingOffset = 0x4000;

// In the output enable register a cleared bit makes its line an output. The set and clear
// registers take a mask and change only the lines whose bits are 1.
constexpr uint32_t kOutputEnable = 0x134;
constexpr uint32_t kDataOut = 0x13C;
constexpr uint32_t kClearDataOut = 0x190;
constexpr uint32_t kSetDataOut = 0x194;
constexpr uint32_t kTriggerBit = 1u << 19;
constexpr uint32_t kLineABit = 1u << 17;

// Reads the mapped memory itself, past any register behaviour in Read32. Nothing checks the
// offset, so the caller must keep all four bytes inside the window.
uint32_t WordAt(const void* window, uint32_t offset) {
  uint32_t word = 0;
  std::memcpy(&word, static_cast<const uint8_t*>(window) + offset, sizeof word);
  return word;
}

// Stores straight into the mapping, as a plain memory write with no register side effects. It
// suits the event ring, and like WordAt it has no bounds check.
void PutWord(void* window, uint32_t offset, uint32_t word) {
  std::memcpy(static_cast<uint8_t*>(window) + offset, &word, sizeof word);
}

// Gives each test its own folder, so no window file or lock carries over from another test.
class HostIoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  // One process's view of the windows.
  std::unique_ptr<HostIoSpace> MakeIo(
      const std::string& extra = "",
      platform::host::WindowUse use = platform::host::WindowUse::kWatch) {
    // The settings are handed over by reference, so the fixture keeps them until the test ends.
    // Each sits in its own allocation, so a growing vector does not move the earlier ones.
    settings_.push_back(std::make_unique<platform::Settings>(
        platform::Settings::Parse("[host]\nmemory.folder = " + folder() + "\n" + extra)));
    return std::make_unique<HostIoSpace>(*settings_.back(), use);
  }
  std::string folder() const { return folder_.path() + "/memory"; }

  TempFolder folder_;
  std::vector<std::unique_ptr<platform::Settings>> settings_;
};

TEST_F(HostIoTest, TheEventRingOutlivesItsMappingAndIsSharedWithOtherProcesses) {
  auto first = MakeIo();
  void* ring = first->Map(kEventLogBase, kEventLogBytes);
  ASSERT_NE(ring, nullptr) << platform::host::LastError();
  EXPECT_EQ(WordAt(ring, kRingOffset), 0u) << "a new window starts zeroed";
  PutWord(ring, kRingOffset, 1);
  PutWord(ring, kRingOffset + 32, 4111);

  auto second = MakeIo();
  void* same = second->Map(kEventLogBase, kEventLogBytes);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(WordAt(same, kRingOffset + 32), 4111u) << "a second mapping sees the same ring";
  PutWord(same, kRingOffset + 64, 4112);
  EXPECT_EQ(WordAt(ring, kRingOffset + 64), 4112u) << "and writes into it";
  // With both mappings gone, the child has none to inherit and must find the ring through the
  // file.
  first.reset();
  second.reset();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto io = MakeIo();
    void* theirs = io->Map(kEventLogBase, kEventLogBytes);
    const bool saw = theirs != nullptr && WordAt(theirs, kRingOffset + 64) == 4112;
    if (theirs != nullptr) PutWord(theirs, kRingOffset, 3);
    // _exit skips the destructors and the rest of the test run in the child; otherwise its copy of
    // the fixture could delete the folder the parent still uses.
    _exit(saw ? 0 : 1);
  }
  int status = 0;
  // Waiting also orders the accesses: the child has stored its 3 before the parent maps the ring
  // again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process saw the ring";

  auto later = MakeIo();
  void* again = later->Map(kEventLogBase, kEventLogBytes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(WordAt(again, kRingOffset), 3u) << "what the other process wrote is still there";
  EXPECT_EQ(WordAt(again, kRingOffset + 32), 4111u);
  // The file is named after the window's base address in hex and is as long as the whole window.
  EXPECT_EQ(std::filesystem::file_size(folder() + "/window-8009B000"), kEventLogBytes);
}

TEST_F(HostIoTest, GpioRegistersActLikeTheModuleAndAnotherProcessSeesThem) {
  auto io = MakeIo();
  void* gpio = io->Map(kControlGpioBase, kGpioBytes);
  ASSERT_NE(gpio, nullptr);
  EXPECT_EQ(io->Read32(gpio, kOutputEnable), 0xFFFFFFFFu) << "every line an input at reset";

  // Bits 19 and 17 together are 0x000A0000, so this writes 0xFFF5FFFF and makes just those two
  // lines outputs.
  io->Write32(gpio, kOutputEnable, ~(kTriggerBit | kLineABit));
  // Data out goes from 0x00080000 to 0x000A0000 and ends at 0x00020000. Plain memory would fail
  // here, as the writes would stay at the set and clear offsets and never reach data out.
  io->Write32(gpio, kSetDataOut, kTriggerBit);
  io->Write32(gpio, kSetDataOut, kLineABit);
  io->Write32(gpio, kClearDataOut, kTriggerBit);
  EXPECT_EQ(io->Read32(gpio, kOutputEnable), ~(kTriggerBit | kLineABit));
  EXPECT_EQ(io->Read32(gpio, kDataOut), kLineABit);
  EXPECT_EQ(io->Read32(gpio, kSetDataOut), kLineABit) << "set data out reads data out";
  EXPECT_EQ(io->Read32(gpio, kClearDataOut), kLineABit) << "so does clear data out";

  void* pads = io->Map(kPadConfBase, kPadConfBytes);
  ASSERT_NE(pads, nullptr);
  // Two halfword writes fill one 32-bit word. On a little-endian machine the half at 0x72 is the
  // upper one, so the word at 0x70 reads 0x0103011B.
  io->Write16(pads, 0x72, 0x0103);
  io->Write16(pads, 0x70, 0x011B);

  // An engine model in another process watches the lines through its own
  // mapping of the same files.
  auto model = MakeIo();
  void* watched = model->Map(kControlGpioBase, kGpioBytes);
  void* watched_pads = model->Map(kPadConfBase, kPadConfBytes);
  ASSERT_NE(watched, nullptr);
  ASSERT_NE(watched_pads, nullptr);
  // The direct read shows that the line state is stored at data out's own offset, where a watcher
  // finds it without going through Read32.
  EXPECT_EQ(WordAt(watched, kDataOut), kLineABit);
  EXPECT_EQ(model->Read32(watched_pads, 0x70), 0x0103011Bu);

  // Mapping again must not bring back the reset values, since the file already holds register
  // state.
  io->Unmap(gpio, kGpioBytes);
  gpio = io->Map(kControlGpioBase, kGpioBytes);
  ASSERT_NE(gpio, nullptr);
  EXPECT_EQ(io->Read32(gpio, kDataOut), kLineABit) << "the registers keep their state";
  // The offset equal to the window's size is the first one past its end.
  EXPECT_EQ(io->Read32(gpio, kGpioBytes), 0u) << "outside the window reads nothing";
}

TEST_F(HostIoTest, AccessesNotAlignedOrNotInsideTheWindowChangeNothing) {
  auto io = MakeIo();
  // Mapping two bytes less than the full size gives 0x70E, which is not a multiple of four: a
  // 32-bit access at 0x70C is aligned but would run two bytes over the end, while a 16-bit one
  // there still fits.
  void* pads = io->Map(kPadConfBase, kPadConfBytes - 2);
  ASSERT_NE(pads, nullptr);
  ExpectRefusedAccessesChangeNothing(*io, pads, kPadConfBytes - 2);
}

TEST_F(HostIoTest, OnlyTheTerminalsWindowsMapAndDevMemNeedsTheExactConsent) {
  auto io = MakeIo();
  EXPECT_EQ(io->Map(0x12345000, 16), nullptr);
  EXPECT_EQ(platform::host::LastError(), static_cast<uint32_t>(EINVAL));
  // One byte too many is enough to be refused, though the base address is a known one.
  EXPECT_EQ(io->Map(kEventLogBase, kEventLogBytes + 1), nullptr) << "larger than the window";

  ::testing::internal::CaptureStderr();
  // The complaint is printed while the object is being built, so the capture has to begin before
  // this line.
  auto careless = MakeIo("[host]\nio.dev_mem = yes\n");
  const std::string complaint = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(complaint.find("io.dev_mem = yes refused"), std::string::npos) << complaint;
  // The refused setting does not make the mapping fail; the window falls back to its file, which
  // the next check looks for.
  ASSERT_NE(careless->Map(kControlGpioBase, kGpioBytes), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder() + "/window-48055000"))
      << "without the consent the registers stay in files";
}

// One library instance drives a terminal: its first register window takes
// the folder's lock, a second instance (here or in another process) is
// refused its register windows until the first has unmapped them all, and
// readers of the RAM windows and watchers are never held up.
TEST_F(HostIoTest, ASecondInstanceGetsNoRegisterWindowWhileTheFirstDrivesThem) {
  using platform::host::WindowUse;
  // The notes are kept for the whole process, so old ones must go before the count of one below
  // means anything.
  platform::host::ClearFailureNotes();
  auto first = MakeIo("", WindowUse::kDrive);
  void* control = first->Map(kControlGpioBase, kGpioBytes);
  void* pads = first->Map(kPadConfBase, kPadConfBytes);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(pads, nullptr);

  auto second = MakeIo("", WindowUse::kDrive);
  // Both instances live in this process, so ownership belongs to the instance and not to the
  // process.
  EXPECT_EQ(second->Map(kControlGpioBase, kGpioBytes), nullptr);
  EXPECT_EQ(platform::host::LastError(), static_cast<uint32_t>(EBUSY));
  const std::vector<platform::host::FailureNote> notes = platform::host::FailureNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].step, platform::host::FailedStep::kTerminalOwner);
  EXPECT_EQ(notes[0].path, folder());
  // rfind with position 0 tests for a prefix. The holder is `first`, in this same process, hence
  // the test's own pid; what follows the bracket is left open.
  EXPECT_EQ(notes[0].detail.rfind("held by process " + std::to_string(getpid()) + " (", 0), 0u)
      << notes[0].detail;
  EXPECT_NE(second->Map(kEventLogBase, kEventLogBytes), nullptr) << "the ring is for everyone";
  EXPECT_NE(MakeIo()->Map(kControlGpioBase, kGpioBytes), nullptr) << "a watcher maps";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto other = MakeIo("", WindowUse::kDrive);
    // The child reports success when it is refused, so exit status 0 means the lock held across
    // processes.
    _exit(other->Map(kControlGpioBase, kGpioBytes) == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process was let in";

  // The lock covers the register windows together, so giving up the GPIO window is not enough
  // while the pad window is mapped. `first` still exists when `second` gets in, which shows that
  // the last Unmap releases the lock and not the destructor.
  first->Unmap(control, kGpioBytes);
  EXPECT_EQ(second->Map(kControlGpioBase, kGpioBytes), nullptr) << "one window is still driven";
  first->Unmap(pads, kPadConfBytes);
  EXPECT_NE(second->Map(kControlGpioBase, kGpioBytes), nullptr) << "the last unmap lets go";
}

}  // namespace
}  // namespace vyn::test

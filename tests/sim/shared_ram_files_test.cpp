// With a memory folder, the simulated terminal keeps its event log in a file
// as the host does: a later terminal (a later process) finds the records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "VynHw.h"
#include "support/event_records.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

class SharedRamFilesTest : public SimTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vynhw-ram-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    SimTest::SetUp();
  }
  void TearDown() override {
    SimTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  sim::Scenario WithFolder() {
    sim::Scenario scenario;
    scenario.memory_folder = folder_;
    return scenario;
  }
  std::string folder_;
};

TEST_F(SharedRamFilesTest, TheEventLogOutlivesItsTerminal) {
  StartTerminal(WithFolder());
  ASSERT_EQ(LSCHwInit(), 0);
  ASSERT_EQ(LSCHwDeinit(), 0);
  const uint32_t newest = NewestSlot();
  ASSERT_GT(newest, 0u);
  const EventRecord last = ReadSlot(static_cast<int32_t>(newest));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/window-8009B000"));

  // A new terminal, as a new process would have, with a fresh state block.
  StartTerminal(WithFolder());
  MapEventLogWindow();
  EXPECT_EQ(NewestSlot(), newest);
  EXPECT_EQ(ReadSlot(static_cast<int32_t>(newest)), last);
  EXPECT_EQ(last.code(), 4142u) << "the power-off that ended the last run";
}

TEST_F(SharedRamFilesTest, WithoutAFolderTheRingIsGoneWithTheTerminal) {
  MapEventLogWindow();
  ASSERT_EQ(LSCHwWriteLog(4111, 0, 0, 0, 0, 0, 0, 0), 0);
  StartTerminal(sim::Scenario{});
  MapEventLogWindow();
  EXPECT_EQ(NewestSlot(), 0u);
}

}  // namespace
}  // namespace vyn::test

// The fixture of tests that run the tools as processes: a folder of the
// test's own for their files, and the engine model that a test may start
// there as a process of its own (vynhw-engine), ended with the test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "host/host_test.h"
#include "support/child_process.h"
#include "support/tool_run.h"

namespace vyn::test {

class EngineFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  void TearDown() override {
    if (engine_) {
      EXPECT_EQ(engine_->Terminate(kProcessStop), 0) << engine_->err();
    }
  }

  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }

  TempFolder folder_;
  std::unique_ptr<ChildProcess> engine_;
};

}  // namespace vyn::test

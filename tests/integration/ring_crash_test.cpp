// The file-backed event ring outlives a writer killed at any instant: a
// process writing records as fast as it can is killed (SIGKILL) at a random
// moment, many times, and each time every record but the newest is whole,
// the records run back from the newest without a gap, and `vynhw log` reads
// them all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "VynHw.h"
#include "board/event_log.h"
#include "host/host_test.h"
#include "sim/terminal.h"
#include "support/child_process.h"
#include "support/event_records.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;

constexpr int kKills = 40;
constexpr uint32_t kCode = 9000;  // a caller's code, which the library never writes
constexpr auto kMostRunBeforeKill = 3000us;
constexpr auto kToolRun = 10s;

// The writer: a terminal whose shared RAM is in `folder`, writing record n
// with every argument n, for ever. It says when it has filled the ring once,
// so that every kill finds a full ring, however long the machine kept the
// writer from running.
[[noreturn]] void WriteForEver(const std::string& folder, int ready) {
  sim::Scenario scenario;
  scenario.memory_folder = folder;
  sim::Terminal terminal(scenario);
  terminal.Install();
  MapEventLogWindow();
  uint32_t n = 1;
  for (; n <= kLastEventSlot; ++n) LSCHwWriteLog(kCode, n, n, n, n, n, n, n);
  const char full = 'f';
  if (write(ready, &full, 1) != 1) _exit(1);
  for (;; ++n) LSCHwWriteLog(kCode, n, n, n, n, n, n, n);
}

struct LoggedRecord {
  uint32_t slot;
  uint32_t code;
  std::vector<uint32_t> args;
};

// `vynhw log --json`, newest first.
std::vector<LoggedRecord> Logged(const std::string& json_lines) {
  std::vector<LoggedRecord> records;
  const std::regex line(R"re("slot":(\d+),"code":(\d+).*"args":\[([0-9,]*)\])re");
  for (auto it = std::sregex_iterator(json_lines.begin(), json_lines.end(), line);
       it != std::sregex_iterator(); ++it) {
    LoggedRecord record{static_cast<uint32_t>(std::stoul((*it)[1].str())),
                        static_cast<uint32_t>(std::stoul((*it)[2].str())),
                        {}};
    std::string args = (*it)[3].str();
    for (size_t at = 0; at < args.size();) {
      const size_t comma = args.find(',', at);
      record.args.push_back(static_cast<uint32_t>(std::stoul(args.substr(at, comma - at))));
      at = comma == std::string::npos ? args.size() : comma + 1;
    }
    records.push_back(record);
  }
  return records;
}

bool Whole(const LoggedRecord& record) {
  if (record.code != kCode || record.args.size() != kEventRecordWords - 1) return false;
  for (const uint32_t arg : record.args) {
    if (arg != record.args.front()) return false;
  }
  return true;
}

// Starts the writer in a child process and kills it once it has run for
// `run`; false when it could not be started or did not fill the ring.
bool KillWriterAfter(const std::string& folder, std::chrono::microseconds run) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    WriteForEver(folder, ready[1]);
  }
  close(ready[1]);
  char full = 0;
  const bool started = child > 0 && read(ready[0], &full, 1) == 1;
  close(ready[0]);
  if (child > 0) {
    if (started) std::this_thread::sleep_for(run);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
  return started;
}

TEST(RingCrash, AWriterKilledAtAnyInstantDamagesAtMostTheNewestSlot) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::mt19937 random(14);
  std::uniform_int_distribution<long> pause(0, kMostRunBeforeKill.count());
  int damaged_newest = 0;
  for (int kill = 0; kill < kKills && !testing::Test::HasFailure(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    std::filesystem::remove(folder.path() + "/window-8009B000");
    ASSERT_TRUE(KillWriterAfter(folder.path(), std::chrono::microseconds(pause(random))));

    const std::unique_ptr<ChildProcess> tool =
        ChildProcess::Start({VYNHW_TOOL_PROGRAM, "log", "--windows", folder.path(), "--json"});
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->Wait(kToolRun), 0) << tool->err();
    const std::vector<LoggedRecord> records = Logged(tool->out());
    ASSERT_FALSE(records.empty()) << tool->out();

    // Older records are whole and run back one by one from the newest's
    // predecessor; the newest may be whole or torn, nothing else.
    damaged_newest += !Whole(records.front());
    for (size_t i = 1; i < records.size(); ++i) {
      ASSERT_TRUE(Whole(records[i])) << "slot " << records[i].slot;
      if (i + 1 < records.size()) {
        EXPECT_EQ(records[i].args.front(), records[i + 1].args.front() + 1)
            << "slot " << records[i].slot;
      }
    }
    EXPECT_EQ(records.size(), kLastEventSlot) << "every record read";
  }
  std::printf("torn newest slot in %d of %d kills\n", damaged_newest, kKills);
}

}  // namespace
}  // namespace vyn::test

// vynhw log as its users run it: a process reading a ring that another
// process left behind in a window folder, here one the test lays out byte by
// byte as the terminal's other software would find it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "board/event_log.h"
#include "board/map_io.h"
#include "host/host_test.h"
#include "support/child_process.h"
#include "support/tool_run.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using Words = std::array<uint32_t, kEventRecordWords>;

// The ring window's file as the host backend keeps it.
class RingFile {
 public:
  // The window starts as all zero bytes, so every slot that is not put stays empty. The header
  // shares the record layout: it goes in as the first word of slot 0, the words after it zero, and
  // the records themselves begin at slot 1.
  explicit RingFile(uint32_t header) : bytes_(kEventLogWindowBytes) { Put(0, Words{header}); }

  RingFile& Put(uint32_t slot, const Words& words) {
    // Nothing checks the slot here: it must lie within the ring, or the copy runs past the end of
    // the window. The words are stored in the byte order of the machine running the test.
    std::memcpy(bytes_.data() + kEventRingOffset + slot * kEventRecordBytes, words.data(),
                kEventRecordBytes);
    // Returning the object lets a test lay out, fill and write a ring in one expression, on a
    // temporary that lives until the statement ends.
    return *this;
  }

  // Opening the file truncates it, so a ring left by an earlier case is replaced whole. The stream
  // is a temporary too: the file is flushed and closed before the next statement starts the tool.
  void WriteInto(const std::string& folder) const {
    std::ofstream(folder + "/window-8009B000", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes_.data()),
               static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  std::vector<uint8_t> bytes_;
};

class LogCommandTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty path the window file's
  // name would begin at the root folder.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  ToolRun Log(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {VYNHW_TOOL_PROGRAM, "log", "--windows", folder_.path()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunTool(argv);
  }

  const std::string& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// Reads the values by pattern, in the order they are printed, without parsing the JSON. The quotes
// around the key keep "sub" from matching a longer name, and a record without the key adds nothing
// to the result.
std::vector<uint32_t> Numbers(const std::string& text, const std::string& key) {
  std::vector<uint32_t> numbers;
  const std::regex field("\"" + key + R"re(":(\d+))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), field);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
  }
  return numbers;
}

// Word 0 is the code and word 2 the sub-code. Word 1 and the words after the sub-code stay zero.
Words Record(uint32_t code, uint32_t sub = 0) { return Words{code, 0, sub}; }

struct WalkCase {
  const char* name;
  uint32_t header;
  std::vector<uint32_t> filled;  // slots holding a record
  std::vector<std::string> arguments;
  std::vector<uint32_t> shown;  // slots printed, in order
};

// Counts down with both ends included: Range(10, 1) is 10, 9, ... 1. The test for slot > 0 ends
// the loop before the unsigned counter wraps from 0 to its largest value.
std::vector<uint32_t> Range(uint32_t from, uint32_t down_to) {
  std::vector<uint32_t> slots;
  for (uint32_t slot = from; slot >= down_to && slot > 0; --slot) slots.push_back(slot);
  return slots;
}

std::vector<uint32_t> Joined(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LogCommandTest, WalksFromTheNewestSlotBackwardsToTheFirstEmptyOne) {
  // Slot 0 is the header, so the walk goes from slot 1 to slot 255: header 2 with slots 1, 2, 254
  // and 255 filled shows 2, 1, 255, 254 and ends at the empty 253. A full ring has no empty slot
  // to end at, so the walk must stop after 255 records, here at slot 11. An empty newest slot is
  // passed over and does not end the walk.
  const WalkCase cases[] = {
      {"never written", 0, {}, {}, {}},
      {"not yet wrapped", 3, {1, 2, 3}, {}, {3, 2, 1}},
      {"wrapped past slot 255", 2, {1, 2, 254, 255}, {}, {2, 1, 255, 254}},
      {"count limits the records", 3, {1, 2, 3}, {"--count", "2"}, {3, 2}},
      {"a full ring, once round", 10, Range(255, 1), {}, Joined(Range(10, 1), Range(255, 11))},
      {"header beyond the ring", 300, {1, 2}, {}, {}},
      // A writer killed between storing the header and its record.
      {"the newest slot still empty", 3, {1, 2}, {}, {2, 1}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    RingFile ring(c.header);
    // A code alone, with all other words zero, is enough for a slot to count as filled.
    for (const uint32_t slot : c.filled) ring.Put(slot, Record(4143));
    ring.WriteInto(folder());
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--json");
    const ToolRun run = Log(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // Comparing the vectors checks the order of the slots as well as which ones are shown.
    EXPECT_EQ(Numbers(run.out, "slot"), c.shown);
  }
}

// A sub-code of 7 in slot 1 makes the next record of the same code, slot 2, a list of reply bytes.
// That reply also has 7 in word 2; if it were taken for a sub-code, slot 3 would wrongly be shown
// as bytes. The expected sub-codes are therefore 0 from slot 3 and 7 from slot 1, with none from
// slot 2.
TEST_F(LogCommandTest, RepliesAfterAnUnexpectedAcknowledgementAreBytesNotSubCodes) {
  // A refused upload command, the reply it got (whose first byte happens to
  // read 7), and the end of the upload.
  RingFile(3)
      .Put(1, Words{4150, 0, 7, 3, 6})
      .Put(2, Words{4150, 0, 0x07, 0xD1, 0x00, 0x00, 0x01, 0x3C})
      .Put(3, Words{4150, 0, 0, 2, 1})
      .WriteInto(folder());

  const ToolRun all = Log({"--json"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(Numbers(all.out, "sub"), (std::vector<uint32_t>{0, 7}))
      << "the newest is an ordinary record again";
  EXPECT_NE(
      all.out.find(R"("slot":2,"code":4150,"name":"upload-step",)"
                   R"("meaning":"parameter upload step result","reply_bytes":[7,209,0,0,1,60])"),
      std::string::npos)
      << all.out;

  // Only slots 3 and 2 are printed, so the tool has to look at slot 1 without showing it. The text
  // gives the bytes in hexadecimal, 3C where the JSON has 60.
  const ToolRun newest_two = Log({"--count", "2"});
  ASSERT_EQ(newest_two.status, 0) << newest_two.err;
  EXPECT_NE(
      newest_two.out.find("slot   2   4150 upload-step           reply bytes 07 D1 00 00 01 3C\n"),
      std::string::npos)
      << "the record before the oldest one shown still counts:\n"
      << newest_two.out;
}

// The arguments are words 1 to 7 in decimal, so 0x31 appears as 49 and the sub-code appears again
// as the second argument. Code 9000 has no name of its own, and its line has no sub-code part.
TEST_F(LogCommandTest, TextNamesCodesAndSubCodes) {
  RingFile(3)
      .Put(1, Words{4148, 0, 1})
      .Put(2, Words{4152, 0, 0, 0x31, 12})
      .Put(3, Words{9000, 1, 2, 3, 4, 5, 6, 7})
      .WriteInto(folder());
  const ToolRun run = Log({});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "event ring in " + folder() +
                ": newest slot 3, 3 records shown\n"
                "slot   3   9000 (caller's code)       args 1 2 3 4 5 6 7\n"
                "slot   2   4152 decode-reception      sub 0 (decode packet received and "
                "acknowledged)  args 0 0 49 12 0 0 0\n"
                "slot   1   4148 negotiate-end         sub 1 (failed)  args 0 1 0 0 0 0 0\n");
}

// Exit status 2 stands for a wrong argument, 1 for a ring that cannot be read.
TEST_F(LogCommandTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    bool ring_present;
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"no ring in the folder", false, {}, 1, "no event ring in"},
      {"count of zero", true, {"--count", "0"}, 2, "--count wants 1 to 255"},
      {"count beyond the ring", true, {"--count", "256"}, 2, "--count wants 1 to 255"},
      {"count not a number", true, {"--count", "all"}, 2, "wants a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((folder() + "/window-8009B000").c_str());
    // This ring is readable though empty, so only the argument can cause the refusal.
    if (c.ring_present) RingFile(0).WriteInto(folder());
    const ToolRun run = Log(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The cause standard error gives is the JSON's too.
  const std::string missing = folder() + "/window-8009B000";
  // The last case above left its ring in the folder.
  std::remove(missing.c_str());
  // The whole output is compared, with the paths inserted as they are, so the temporary folder's
  // name must hold nothing that JSON escapes. Error number 2 is ENOENT.
  EXPECT_EQ(Log({"--json"}).out,
            "{\"records\":0,\"interrupted\":null,\"exit_status\":1,\"failures\":[{\"message\":"
            "\"no event ring in " +
                folder() + ": " + missing + " is missing\",\"path\":\"" + missing +
                "\",\"errno\":2,\"hint\":\"the library makes it when it maps its windows: give "
                "--windows the memory.folder of the library's settings\"}]}\n");

  // A ring that is there but cannot be mapped: the file and the reason.
  const std::string ring = folder() + "/window-8009B000";
  std::remove(ring.c_str());
  // A directory under the window's name exists but cannot be opened for writing, whatever the
  // user's permissions, so the test also holds for root.
  std::filesystem::create_directory(ring);
  const ToolRun unmappable = Log({});
  EXPECT_EQ(unmappable.status, 1);
  EXPECT_EQ(unmappable.err, "vynhw log: cannot map the event ring in " + ring +
                                "\nvynhw log: cannot map the window file " + ring +
                                ": Is a directory\nvynhw log:   hint: memory.folder in [host] "
                                "must be a folder you may write\n");
  std::filesystem::remove(ring);
}

}  // namespace
}  // namespace vyn::test

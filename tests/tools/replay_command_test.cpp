// vynhw replay run as a process: sessions recorded by vynhw itself on the
// simulated terminal and, on the host backend, against vynhw-engine on a
// pseudo-terminal (bring-up, configuration, reads, an upload the engine
// refuses, a firmware download), each replayed with no divergence; the exit
// statuses for a divergence and for a file that cannot be used; --json,
// --trace and --scenario-out. Every wait is bounded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/host_test.h"
#include "sim/scenario_file.h"
#include "support/child_process.h"
#include "support/engine_folder_test.h"
#include "support/tool_run.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Each test runs the tool as a child process to record a session, then runs its replay command on
// that file and checks the exit status and both output streams. The settings file passed to a run
// decides where it records: an empty one leaves the tool on the simulated terminal, while the one
// built around a running engine model selects the host backend. The engine has to start first,
// because its settings carry the pseudo-terminal it reports. The failure cases edit a good
// recording on disk, so the session changes and the driver does not.
constexpr const char* kTwoBarcodes =
    "[engine]\nrepeat_barcodes = yes\nscan_time_ms = 30\n"
    "[barcode]\ncode_type = 0x01\ndata = ABC1\n"
    "[barcode]\ncode_type = 0x03\ndata = VYN-0042\n";

class ReplayCommandTest : public EngineFolderTest {
 protected:
  // `settings` is the path of a settings file, not its text. When it is empty the run gets a
  // freshly written empty file, so VYNHW_SETTINGS is set for every run and a replay does not
  // inherit the host settings of the recording before it.
  ToolRun Tool(std::vector<std::string> arguments, const std::string& settings = "") {
    arguments.insert(arguments.begin(), VYNHW_TOOL_PROGRAM);
    const std::string file = settings.empty() ? Write("plain.conf", "") : settings;
    return RunTool(arguments, {"VYNHW_SETTINGS=" + file});
  }

  // The engine model on a pseudo-terminal, watching the memory folder; the
  // settings that point the library at it, with `extra` lines in [host].
  std::string StartEngine(const std::string& scenario, const std::string& extra = "") {
    // The child is kept in the fixture because it has to go on answering after this method
    // returns, while the tool runs against it.
    engine_ = ChildProcess::Start({VYNHW_ENGINE_PROGRAM, "--windows", Path("memory"), "--scenario",
                                   Write("engine.scn", scenario), "--exit-after", "120"});
    // Callers must check `engine_` before they use the returned path: Tool takes an empty path as
    // "no settings" and would run on the simulated terminal instead of the host backend.
    if (!engine_) return "";
    // The engine's first output line names its pseudo-terminal, which becomes the serial port in
    // the settings below.
    const std::string pty = engine_->ReadLine(kProcessStart).value_or("");
    // `extra` comes last so that its lines still fall in the [host] section. memory.folder has to
    // name the same folder the engine was given with --windows, or the two would not share the
    // windows.
    return Write("reader.conf", "backend = host\n[host]\nserial.COM3 = " + pty +
                                    "\nserial.assume_cts = yes\nmemory.folder = memory\n"
                                    "files.folder = files\n" +
                                    extra);
  }

  // Replays a session, expecting every result as recorded.
  void ExpectReplaysAsRecorded(const std::string& session) {
    // No settings are passed, even for a session recorded on the host backend, so the replay is
    // not pointed at the engine's pseudo-terminal.
    const ToolRun replay = Tool({"replay", session});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_THAT(replay.out, HasSubstr("from the driver, all as recorded"));
    EXPECT_EQ(replay.err, "");
  }
};

TEST_F(ReplayCommandTest, ASessionRecordedOnTheSimulatedTerminalReplaysAsRecorded) {
  const std::string session = Path("demo.session");
  const ToolRun read = Tool({"read", "--count", "3", "--record", session});
  ASSERT_EQ(read.status, 0) << read.err;
  ExpectReplaysAsRecorded(session);

  const ToolRun json = Tool({"replay", "--json", session});
  EXPECT_EQ(json.status, 0) << json.err;
  // The JSON form is checked on the same session, so both forms have to agree that nothing
  // diverged.
  EXPECT_THAT(json.out, HasSubstr("{\"call\":1,\"export\":\"LSCHwInit\""));
  EXPECT_THAT(json.out, HasSubstr("\"matched\":true,\"divergence\":null"));
  EXPECT_THAT(json.out, HasSubstr("\"exit_status\":0"));
}

TEST_F(ReplayCommandTest, ADivergenceIsNamedWithItsLineAndExitsOne) {
  const std::string session = Path("s.session");
  ASSERT_EQ(Tool({"read", "--count", "1", "--record", session}).status, 0);
  std::string text = ReadWholeFile(session);
  // The leading space and the final newline tie the match to a whole packet at the end of its
  // line, whatever time stands before it.
  const std::string speed = " tx 9600 07 C6 04 00 FF 9C 11 FD 83\n";
  const size_t at = text.find(speed);
  ASSERT_NE(at, std::string::npos);
  // Only byte 6, counted from 0, changes from 11 to 12. The checksum FD 83 stays as it was, so
  // exactly one byte differs. As the recording is what was edited, the message has to say recorded
  // 0x12, sent 0x11.
  text.replace(at, speed.size(), " tx 9600 07 C6 04 00 FF 9C 12 FD 83\n");
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
  Write("s.session", text);

  const ToolRun replay = Tool({"replay", session});
  EXPECT_EQ(replay.status, 1);
  // The whole error output is compared, so a second message or a changed line number also fails
  // the test.
  EXPECT_EQ(replay.err,
            "vynhw replay: packet 1 from the driver (parameter send): byte 6 recorded "
            "0x12, sent 0x11 (" +
                session + ":" + std::to_string(line) + ")\n");
  const ToolRun json = Tool({"replay", "--json", session});
  EXPECT_EQ(json.status, 1);
  EXPECT_THAT(json.out, HasSubstr("\"divergence\":{\"what\":\"packet\""));
  EXPECT_THAT(json.out, HasSubstr("\"exit_status\":1"));
}

TEST_F(ReplayCommandTest, ATruncatedOrGarbledFileExitsTwoWithFileAndLine) {
  const std::string session = Path("s.session");
  ASSERT_EQ(Tool({"read", "--count", "1", "--record", session}).status, 0);
  const std::string text = ReadWholeFile(session);
  // Dropping three characters takes the final newline and the two characters before it, leaving
  // the last line unfinished.
  const std::string cut = Write("cut.session", text.substr(0, text.size() - 3));
  const int last = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  ToolRun replay = Tool({"replay", cut});
  EXPECT_EQ(replay.status, 2);
  EXPECT_THAT(replay.err, HasSubstr(cut + ":" + std::to_string(last) + ": the line is cut short"));

  std::string garbled = text;
  // The search text is 11 characters long and so is its replacement, so only one digit changes: Z
  // makes the byte unreadable while the rest of the line keeps its shape.
  garbled.replace(garbled.find(" tx 9600 07"), 11, " tx 9600 0Z");
  const std::string bad = Write("bad.session", garbled);
  replay = Tool({"replay", bad});
  EXPECT_EQ(replay.status, 2);
  EXPECT_THAT(replay.err, HasSubstr(": a byte is not two hexadecimal digits"));
  EXPECT_THAT(replay.err, HasSubstr(bad + ":"));

  replay = Tool({"replay", Path("missing.session")});
  EXPECT_EQ(replay.status, 2);
}

TEST_F(ReplayCommandTest, TheReplayTracesAndWritesTheEngineItSawAsAScenario) {
  const std::string session = Path("s.session");
  // Giving the barcodes here fixes what the reads return, so the scenario written by the replay
  // can be checked against known values.
  ASSERT_EQ(Tool({"read", "--count", "2", "--scenario", Write("b.scn", kTwoBarcodes), "--record",
                  session})
                .status,
            0);
  // The replay is not given b.scn, so what it writes about the barcodes has to come from the
  // session.
  const ToolRun replay =
      Tool({"replay", session, "--trace", Path("replay.vcd"), "--scenario-out", Path("seen.scn")});
  ASSERT_EQ(replay.status, 0) << replay.err;
  // This keyword closes the header of a VCD file, so finding it shows that the trace got past its
  // declarations.
  EXPECT_THAT(ReadWholeFile(Path("replay.vcd")), HasSubstr("$enddefinitions"));

  sim::Scenario seen;
  std::vector<std::string> errors;
  // Loading the file with the scenario parser checks that the replay's output can be used as input
  // again, not just that it contains the right text.
  ASSERT_TRUE(sim::LoadScenarioFile(Path("seen.scn"), &seen, &errors))
      << ::testing::PrintToString(errors) << ReadWholeFile(Path("seen.scn"));
  EXPECT_EQ(seen.engine.revision, "Ver. TM06J03m");
  ASSERT_EQ(seen.engine.barcodes.size(), 2u);
  EXPECT_EQ(seen.engine.barcodes[0].code_type, 0x01);
  // The scenario holds the data as the engine sends it, without the asterisks that the library's
  // decode result puts around it.
  EXPECT_EQ(seen.engine.barcodes[0].data, "ABC1");
  EXPECT_EQ(seen.engine.barcodes[1].data, "VYN-0042");
}

// On the host backend against the engine model, recorded with the settings
// alone, as at a customer's site: bring-up, configuration and five reads,
// after a first program (vynhw info) left its lines enabled in the windows.
TEST_F(ReplayCommandTest, AHostSessionOfFiveReadsReplaysAsRecorded) {
  const std::string settings = StartEngine(kTwoBarcodes, "record = site.session\n");
  ASSERT_NE(engine_, nullptr);
  ASSERT_EQ(Tool({"info"}, settings).status, 0);
  const ToolRun read = Tool({"read", "--count", "5"}, settings);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("5 reads: 5 delivered"));
  const std::string text = ReadWholeFile(Path("site.session"));
  // This shows that the settings took effect and the session was not recorded on the simulated
  // terminal.
  EXPECT_THAT(text, HasSubstr(" backend host\n"));
  EXPECT_THAT(text, HasSubstr("data=\"*ABC1*\""));
  ExpectReplaysAsRecorded(Path("site.session"));
}

// The engine refuses the third parameter send of the bring-up's upload.
TEST_F(ReplayCommandTest, AHostSessionWithARefusedUploadReplaysAsRecorded) {
  // The fault section follows the barcodes, so the engine still has something to read once the
  // upload has met its refusal.
  const std::string settings =
      StartEngine(std::string(kTwoBarcodes) + "[engine.faults]\nrefuse_parameters = only 3\n");
  ASSERT_NE(engine_, nullptr);
  const std::string session = Path("refused.session");
  const ToolRun read = Tool({"read", "--count", "1", "--record", session}, settings);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(ReadWholeFile(session), HasSubstr(" rx 115200 D1 00 00 01"));
  ExpectReplaysAsRecorded(session);

  ASSERT_EQ(Tool({"replay", session, "--scenario-out", Path("seen.scn")}).status, 0);
  const std::string seen = ReadWholeFile(Path("seen.scn"));
  // The replay has to work out from the session alone which parameter send was refused, and write
  // it back in the form the engine was given.
  EXPECT_THAT(seen, HasSubstr("refuse_parameters = only 3\n"));
  EXPECT_THAT(seen, HasSubstr("refusal_reply = 05 D1 00 00 01\n"));
}

TEST_F(ReplayCommandTest, AHostSessionWithAFirmwareDownloadReplaysAsRecorded) {
  const std::string settings = StartEngine(kTwoBarcodes);
  ASSERT_NE(engine_, nullptr);
  // The image starts with 14 characters of revision text and is padded with x to 700 bytes. Its
  // revision is the one the flash output has to show afterwards.
  std::string image = "Ver. TM11K02\r\n";
  image.resize(700, 'x');
  const std::string session = Path("flash.session");
  const ToolRun flash = Tool({"flash", Write("image.bin", image), "--record", session}, settings);
  ASSERT_EQ(flash.status, 0) << flash.out << flash.err;
  EXPECT_THAT(flash.out, HasSubstr("revision:        Ver. TM11K02"));
  ExpectReplaysAsRecorded(session);
}

}  // namespace
}  // namespace vyn::test

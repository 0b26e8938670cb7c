/*
 * Feeds scenario text to the parser and compares both things it gives back, the filled scenario
 * and the list of error messages. The error list is checked beside the values because a wrong line
 * does not stop the right ones from applying. Tests about paths write real files first, into a
 * folder that lasts as long as the test. Expected engine defaults are read from
 * default-constructed objects, so changing a default does not break a test.
 */
#include "sim/scenario_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/virtual_clock.h"

namespace vyn::test {
namespace {

using engine::FallBack;
using engine::Occurrence;
using Errors = std::vector<std::string>;
namespace fs = std::filesystem;

// Drops the parser's return value, so callers must look at `errors`. The scenario comes back even
// after errors, with what the right lines set.
sim::Scenario Parse(const std::string& text, Errors* errors) {
  sim::Scenario scenario;
  sim::ParseScenario(text, &scenario, errors);
  return scenario;
}

// A folder of its own for each test that writes files.
class ScenarioFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep runs at the same time out of each other's files.
    folder_ = fs::temp_directory_path() /
              ("vynhw-scenario-" + std::to_string(getpid()) + "-" + info->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path.string();
  }

 private:
  fs::path folder_;
};

TEST(ScenarioFile, EveryKeyReadsItsValue) {
  Errors errors;
  // The raw string hands backslashes to the parser untouched, so the escapes in `revision` are its
  // to resolve. The text also mixes the case of section and key names and the spellings of yes and
  // no.
  const sim::Scenario s = Parse(R"(
# every key once
[Terminal]
start_time_ms = 2500
platform_id = 2
control_driver_present = no
echo_debug = off

[engine]
revision = "Ver. TM10J01 \"b\" \\ \x01"
STARTS_AT_115200 = yes
cts_latency_us = 0x20
reply_latency_us = 15000
packet_gap_ms = 20
focus_reply_percent = 120

[engine.faults]
silent = yes
no_cts = true
cts_late_ms = 1500
bad_reply_checksum = only 3
refuse_parameters = always
refusal_reply = 04 d0 04 00
revision_length = 140
fall_back_to_9600 = after 4 packets
focus_move_silent = 1
)",
                                &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.start_time_ns, 2500 * sim::kNsPerMs);
  EXPECT_EQ(s.platform_id, 2u);
  EXPECT_FALSE(s.control_driver_present);
  EXPECT_FALSE(s.echo_debug);
  const engine::EngineScenario& e = s.engine;
  EXPECT_EQ(e.revision, std::string("Ver. TM10J01 \"b\" \\ \x01"));
  EXPECT_TRUE(e.starts_at_115200);
  // Numbers may be hexadecimal: 0x20 is 32 microseconds, stored in nanoseconds like the file's
  // other times.
  EXPECT_EQ(e.cts_latency_ns, 32 * sim::kNsPerUs);
  EXPECT_EQ(e.reply_latency_ns, 15 * sim::kNsPerMs);
  EXPECT_EQ(e.packet_gap_ns, 20 * sim::kNsPerMs);
  EXPECT_EQ(e.focus_reply_percent, 120u);
  const engine::EngineFaults& f = e.faults;
  EXPECT_TRUE(f.silent);
  EXPECT_TRUE(f.no_cts);
  EXPECT_EQ(f.cts_late_ns, 1500 * sim::kNsPerMs);
  EXPECT_EQ(f.bad_reply_checksum, Occurrence::Only(3));
  EXPECT_EQ(f.refuse_parameters, Occurrence::Always());
  EXPECT_EQ(f.refusal_reply, (std::vector<uint8_t>{0x04, 0xD0, 0x04, 0x00}));
  EXPECT_EQ(f.revision_length, 140);
  EXPECT_EQ(f.fall_back, FallBack::AfterPackets(4));
  EXPECT_TRUE(f.focus_move_silent);
}

TEST(ScenarioFile, ReadingKeysAndBarcodeSectionsRead) {
  Errors errors;
  const sim::Scenario s = Parse(R"(
[engine]
scan_time_ms = 250
honour_enables = yes
repeat_barcodes = yes

[engine.faults]
decode_invalid_interrupt = only 4
decode_bad_checksum = always
decode_truncated = only 2
decode_silent = only 1
host_ack_no_cts = only 3

[barcode]
code_type = 0x0F
data = "\x1D01\"x\" \\"
tail = 01 02 03 04 05 06 07 FF
fault = No_Ack_Cts

[Barcode]
code_type = 1
data = ABC1

[barcode]
fault = invalid_interrupt
)",
                                &errors);
  EXPECT_EQ(errors, Errors{});
  const engine::EngineScenario& e = s.engine;
  EXPECT_EQ(e.scan_time_ns, 250 * sim::kNsPerMs);
  EXPECT_TRUE(e.honour_enables);
  EXPECT_TRUE(e.repeat_barcodes);
  EXPECT_EQ(e.faults.decode_invalid_interrupt, Occurrence::Only(4));
  EXPECT_EQ(e.faults.decode_bad_checksum, Occurrence::Always());
  EXPECT_EQ(e.faults.decode_truncated, Occurrence::Only(2));
  EXPECT_EQ(e.faults.decode_silent, Occurrence::Only(1));
  EXPECT_EQ(e.faults.host_ack_no_cts, Occurrence::Only(3));
  // Each [barcode] header begins a new entry, kept in file order. The first literal is split after
  // \x1D because C++ would read the following 0 and 1 as more hexadecimal digits, while the
  // scenario's own escape ends after two. The third entry has no code_type, which is accepted here
  // beside its invalid_interrupt fault; the error cases below show that it is required otherwise.
  const std::vector<engine::Barcode> barcodes = {
      {0x0F,
       "\x1D"
       "01\"x\" \\",
       {1, 2, 3, 4, 5, 6, 7, 0xFF},
       engine::DecodeFault::kNoAckCts},
      {0x01, "ABC1"},
      {0x00, "", {}, engine::DecodeFault::kInvalidInterrupt},
  };
  EXPECT_EQ(e.barcodes, barcodes);
}

TEST(ScenarioFile, TheTerminalsBoundsAreTaken) {
  Errors errors;
  // Both limits are inclusive. The latest start is 10^12 ms, or 10^18 ns, which fits 64 bits with
  // room for the clock to run on.
  const sim::Scenario s =
      Parse("[terminal]\nstart_time_ms = 1000000000000\nrecord_limit = 1048576\n", &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.start_time_ns, sim::kLatestStartTimeMs * sim::kNsPerMs);
  EXPECT_EQ(s.record_limit, sim::kLargestRecordLimit);
}

TEST(ScenarioFile, AnEmptyFileKeepsEveryDefault) {
  Errors errors;
  // Comments and blank lines alone are a valid file, not an error.
  const sim::Scenario s = Parse("# nothing\n\n", &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.engine.revision, engine::EngineScenario{}.revision);
  EXPECT_EQ(s.engine.faults, engine::EngineFaults{});
  EXPECT_TRUE(s.control_driver_present);
}

TEST(ScenarioFile, ErrorsNameTheirLine) {
  // `errors` is the whole expected list, so a second message or another order fails the case.
  struct Case {
    std::string text;
    Errors errors;
  };
  const Case cases[] = {
      {"[engine]\nrevison = x\n", {"line 2: unknown key 'revison' in [engine]"}},
      {"[barcodes]\ncode = 1\ncode = 2\n", {"line 1: unknown section [barcodes]"}},
      {"silent = yes\n", {"line 1: a key before any section"}},
      {"[engine\n", {"line 1: a section header ends with ']'"}},
      {"[engine]\njust words\n", {"line 2: expected key = value"}},
      {"[engine.faults]\n\n# c\nsilent = maybe\n",
       {"line 4: silent: expected yes or no, not 'maybe'"}},
      {"[engine]\ncts_latency_us = 12x\n",
       {"line 2: cts_latency_us: expected a number, not '12x'"}},
      {"[engine.faults]\nrevision_length = 252\n",
       {"line 2: revision_length: number 252 is above 251"}},
      {"[engine.faults]\nrefusal_reply = 04 D1 00\n",
       {"line 2: refusal_reply: expected a packet of at least 4 bytes whose first byte is its "
        "length"}},
      {"[engine.faults]\nrefusal_reply = 04 D1 0 XYZ\n",
       {"line 2: refusal_reply: expected hexadecimal bytes, not 'XYZ'"}},
      {"[engine.faults]\nbad_reply_checksum = only 0\n",
       {"line 2: bad_reply_checksum: 'only' counts from 1"}},
      {"[engine.faults]\nbad_reply_checksum = sometimes\n",
       {"line 2: bad_reply_checksum: expected never, always or only N"}},
      {"[engine.faults]\nfall_back_to_9600 = after 2 lunches\n",
       {"line 2: fall_back_to_9600: expected never, after N packets or after revision request"}},
      {"[engine]\nrevision = \"open\n", {"line 2: revision: unterminated quoted text"}},
      {"[engine]\nrevision = \"a\\qb\"\n", {"line 2: revision: unknown escape in quoted text"}},
      {"[terminal]\nplatform_id = 4294967296\n",
       {"line 2: platform_id: number 4294967296 is above 4294967295"}},
      // The clock keeps centuries after the latest start, and the records'
      // rings stay a few megabytes.
      {"[terminal]\nstart_time_ms = 18446744073709\n",
       {"line 2: start_time_ms: number 18446744073709 is above 1000000000000"}},
      {"[terminal]\nrecord_limit = 18446744073709551615\n",
       {"line 2: record_limit: number 18446744073709551615 is above 1048576"}},
      {"[barcode]\ndata = x\n[barcode]\ncode_type = 2\n", {"line 1: [barcode] without code_type"}},
      {"[barcode]\ncode_type = 2\n[barcode]\n", {"line 3: [barcode] without code_type"}},
      {"[barcode]\ncode_type = 256\n",
       {"line 2: code_type: number 256 is above 255", "line 1: [barcode] without code_type"}},
      {"[barcode]\ncode_type = 1\ntail = 01 02\n", {"line 3: tail: expected 8 bytes, not 2"}},
      {"[barcode]\ncode_type = 1\ndata = " + std::string(243, '7') + "\n",
       {"line 3: data: at most 242 bytes, not 243"}},
      {"[engine.scan_test]\ninterval_ms = 0\n",
       {"line 2: interval_ms: at least 1 ms: the engine reports once per interval"}},
      {"[engine.calibration]\ninterval_ms = 0x0\n",
       {"line 2: interval_ms: at least 1 ms: the engine reports once per interval"}},
      {"[engine.calibration]\nlength = 3\n", {"line 2: length: a packet is at least 4 bytes long"}},
      {"[engine.scan_test]\nread = 1 \"" + std::string(250, 'r') + "\"\n",
       {"line 2: read: read data of more than 249 bytes"}},
      {"[barcode]\ncode_type = 1\nfault = smoke\n",
       {"line 3: fault: expected none, invalid_interrupt, bad_checksum, truncated, silent or "
        "no_ack_cts"}},
  };
  for (const Case& c : cases) {
    // New for each case, so no message or setting carries over from the one before.
    Errors errors;
    sim::Scenario scenario;
    EXPECT_FALSE(sim::ParseScenario(c.text, &scenario, &errors)) << c.text;
    EXPECT_EQ(errors, c.errors) << c.text;
  }
}

TEST(ScenarioFile, LinesThatAreRightApplyBesideErrors) {
  Errors errors;
  // The bad key comes first, so the test shows that reading goes on both within its section and
  // into the next.
  const sim::Scenario s = Parse(
      "[engine]\nrevison = x\nstarts_at_115200 = yes\n[engine.faults]\nno_cts = yes\n", &errors);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(s.engine.starts_at_115200);
  EXPECT_TRUE(s.engine.faults.no_cts);
}

TEST(ScenarioFile, TheGuidesExampleReads) {
  // Reads the guide itself, so an example there that the parser no longer takes fails here.
  std::ifstream guide(VYNHW_SCENARIO_GUIDE);
  ASSERT_TRUE(guide) << VYNHW_SCENARIO_GUIDE;
  std::stringstream text;
  text << guide.rdbuf();
  const std::string doc = text.str();
  const size_t start = doc.find("```ini\n");
  ASSERT_NE(start, std::string::npos);
  // The opening fence with its `ini` and line break is 7 characters long. Searching from behind it
  // finds the closing fence rather than the opening one again.
  const size_t end = doc.find("```", start + 7);
  Errors errors;
  const sim::Scenario s = Parse(doc.substr(start + 7, end - start - 7), &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.engine.revision, "Ver. TM10J01");
  EXPECT_TRUE(s.engine.starts_at_115200);
  EXPECT_EQ(s.engine.faults.bad_reply_checksum, Occurrence::Only(3));
  // Must stop the test on a mismatch, since the lines below index the second barcode.
  ASSERT_EQ(s.engine.barcodes.size(), 2u);
  EXPECT_EQ(s.engine.barcodes[1].data,
            "\x1D"
            "0112345678901231");
  EXPECT_EQ(s.engine.barcodes[1].fault, engine::DecodeFault::kNoAckCts);
}

TEST_F(ScenarioFilesTest, FileErrorsCarryThePath) {
  const std::string path = Write("bad.scn", "[engine]\n\nrevison = x\n");
  Errors errors;
  sim::Scenario scenario;
  EXPECT_FALSE(sim::LoadScenarioFile(path, &scenario, &errors));
  EXPECT_EQ(errors, Errors{path + ":3: unknown key 'revison' in [engine]"});

  // Without this the first file's message would still be in the list compared below.
  errors.clear();
  EXPECT_FALSE(sim::LoadScenarioFile(path + ".missing", &scenario, &errors));
  // No line number here, as no line was read; the reason is the system's own text for the failed
  // open.
  EXPECT_EQ(errors, Errors{path + ".missing: No such file or directory"});
}

TEST_F(ScenarioFilesTest, SettingsNameTheScenarioRelativeToThemselves) {
  Write("engine.scn", "[engine]\nrevision = \"Ver. TM10J02\"\n");
  // The scenario is given by its bare name, and the test's folder is not the working directory, so
  // it is found only if the name is resolved against the folder of the settings file.
  const std::string settings_path = Write("settings.ini", "[sim]\nscenario = engine.scn\n");
  Errors errors;
  const sim::Scenario s =
      sim::ScenarioFromSettings(platform::Settings::Load(settings_path, &errors), &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.engine.revision, "Ver. TM10J02");

  // Settings that name no scenario give the default one and add no error; the list is still empty
  // from the check above.
  const sim::Scenario none = sim::ScenarioFromSettings(platform::Settings::Parse(""), &errors);
  EXPECT_EQ(none.engine.revision, engine::EngineScenario{}.revision);
  EXPECT_EQ(errors, Errors{});
}

}  // namespace
}  // namespace vyn::test

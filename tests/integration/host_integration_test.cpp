// The library, unchanged, against the engine model in a second process, in
// real time: bring-up, configuration, reads, the event ring left behind for
// another process, and the vynhw tool on the same line.
#include "host_integration.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>

namespace vyn::test {
namespace {

constexpr const char* kScenario =
    "[engine]\n"
    "revision = \"Ver. TM06J03r\"\n";
constexpr const char* kRevision = "Ver. TM06J03r";

// Generous against a loaded machine, small against the library's time-outs:
// a bring-up whose negotiation timed out would take seconds longer.
constexpr double kBringUpLimitMs = 4000;
constexpr double kConfigurationLimitMs = 4000;

// The lines' positions in the engine's log, in order of the texts given;
// npos where one is missing.
std::vector<size_t> PositionsInOrder(const std::string& log,
                                     const std::vector<std::string>& texts) {
  std::vector<size_t> positions;
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = log.find(text, from);
    positions.push_back(at);
    if (at != std::string::npos) from = at + text.size();
  }
  return positions;
}

using HostIntegration = HostIntegrationTest;

TEST_F(HostIntegration, BringUpAndConfigurationThroughTheLoadedLibrary) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(kScenario));
  const CallerReport report = RunCaller();

  const CallerStep init = report.Step("init");
  EXPECT_EQ(init.result, LscResultSuccess);
  EXPECT_LT(init.ms, kBringUpLimitMs);
  EXPECT_EQ(report.lines.count("revision") ? report.lines.at("revision").front() : "", kRevision)
      << "the revision comes from the engine process";
  EXPECT_EQ(report.Step("firmware_version").result, LscResultSuccess) << "the engine works";
  EXPECT_EQ(report.Step("default_settings").result, LscResultSuccess);
  const CallerStep configuration = report.Step("set_configuration");
  EXPECT_EQ(configuration.result, LscResultSuccess);
  EXPECT_LT(configuration.ms, kConfigurationLimitMs);
  EXPECT_EQ(report.Step("deinit").result, LscResultSuccess);

  // The engine saw the library's power line, the speed command at 9600, and
  // the power going off at the end.
  const std::string log = StopEngine();
  const std::vector<size_t> positions = PositionsInOrder(
      log, {"power on", "host -> engine  07 C6 04 00 FF 9C 11", "speed 115200", "power off"});
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NE(positions[i], std::string::npos) << "step " << i << " missing from:\n" << log;
  }
}

// Three barcodes as the default configuration delivers them, then an
// invalid interrupt, which makes the library power-cycle the engine through
// the window files and bring it up again over the line, and one read after.
constexpr const char* kReadingScenario =
    "[engine]\n"
    "scan_time_ms = 30\n"
    "[barcode]\n"
    "code_type = 0x03\n"
    "data = VYN128\n"
    "[barcode]\n"
    "code_type = 0x08\n"
    "data = 036000291452\n"
    "[barcode]\n"
    "code_type = 0x01\n"
    "data = ABC1\n"
    "[barcode]\n"
    "fault = invalid_interrupt\n"
    "[barcode]\n"
    "code_type = 0x03\n"
    "data = AFTER\n";

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Hex(const std::string& text) {
  std::string hex;
  char byte[4];
  for (const char c : text) {
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
    hex += byte;
  }
  return hex;
}

// Each read's limit is the caller's; a read takes the scan time and a few
// milliseconds of wire time, the power cycle a bring-up. Between reads the
// trigger stays released long enough for the engine, which looks at the line
// every millisecond, to see it even on a loaded machine.
constexpr double kReadLimitMs = 3000;
constexpr const char* kReadPauseMs = "50";

TEST_F(HostIntegration, ReadsBarcodesThroughTheLoadedLibrary) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(kReadingScenario));
  const CallerReport report =
      RunCaller({"--reads", "5", "--read-limit-ms", std::to_string(static_cast<int>(kReadLimitMs)),
                 "--read-pause-ms", kReadPauseMs});
  ASSERT_EQ(report.Step("set_configuration").result, LscResultSuccess);

  struct Expected {
    int result;
    uint32_t symbology;
    std::string data;
  };
  const Expected expected[] = {
      {LscResultSuccess, 13, "VYN128"}, {LscResultSuccess, 3, "036000291452"},
      {LscResultSuccess, 8, "*ABC1*"},  {LscResultPowerCycled, 0, ""},
      {LscResultSuccess, 13, "AFTER"},
  };
  const std::vector<std::string>& reads =
      report.lines.count("read") ? report.lines.at("read") : std::vector<std::string>();
  ASSERT_EQ(reads.size(), std::size(expected));
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    std::istringstream words(reads[i]);
    int number = 0;
    Expected got;
    std::string data;
    words >> number >> got.result >> got.symbology >> data;
    EXPECT_EQ(got.result, expected[i].result);
    EXPECT_EQ(got.symbology, expected[i].symbology);
    EXPECT_EQ(data, expected[i].data.empty() ? "-" : Hex(expected[i].data));
  }
  for (const auto& [name, step] : report.steps) {
    if (name == "get_decode_result") {
      EXPECT_LT(step.ms, kReadLimitMs);
    }
  }

  // The engine saw five trigger pulls and acknowledgements for the four
  // barcodes it sent, and the power cycle between.
  const std::string log = StopEngine();
  const std::vector<size_t> positions =
      PositionsInOrder(log, {"trigger pulled", "host -> engine  04 D0 04 00 FF 28",
                             "trigger pulled", "trigger pulled", "trigger pulled", "power off",
                             "power on", "trigger pulled", "host -> engine  04 D0 04 00 FF 28"});
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NE(positions[i], std::string::npos) << "step " << i << " missing from:\n" << log;
  }

  // The reception records, as the event log reader names them.
  int status = -1;
  const std::string ring = RunTool({"log", "--json"}, &status);
  EXPECT_EQ(status, 0);
  const std::string received = R"("code":4152,"name":"decode-reception",)"
                               R"("meaning":"decode packet reception result","sub":0,)";
  const std::string invalid = R"("code":4152,"name":"decode-reception",)"
                              R"("meaning":"decode packet reception result","sub":1,)";
  EXPECT_EQ(Occurrences(ring, received), 4u) << ring;
  EXPECT_EQ(Occurrences(ring, invalid), 1u) << ring;
}

// The codes of `vynhw log --json` output, newest first.
std::vector<uint32_t> LoggedCodes(const std::string& json_lines) {
  std::vector<uint32_t> codes;
  const std::regex code(R"re("code":(\d+))re");
  for (auto it = std::sregex_iterator(json_lines.begin(), json_lines.end(), code);
       it != std::sregex_iterator(); ++it) {
    codes.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
  }
  return codes;
}

TEST_F(HostIntegration, EventRingWrittenByOneProcessIsReadByAnother) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(kScenario));
  // The first start-up of a process writes its 4111 before the ring is
  // mapped; the second start-up finds the ring and records it.
  const CallerReport report = RunCaller({"--cycles", "2"});
  ASSERT_EQ(std::count_if(report.steps.begin(), report.steps.end(),
                          [](const auto& step) {
                            return step.first == "init" && step.second.result == LscResultSuccess;
                          }),
            2);
  StopEngine();

  // The library's process has ended; the settings name the window folder.
  int status = -1;
  const std::string out = RunTool({"log", "--json"}, &status);
  EXPECT_EQ(status, 0);
  std::vector<uint32_t> codes = LoggedCodes(out);
  ASSERT_FALSE(codes.empty()) << out;
  EXPECT_EQ(codes.front(), 4142u) << "newest first: the power-off of LSCHwDeinit";
  std::reverse(codes.begin(), codes.end());
  const std::vector<uint32_t> bring_up = {4111, 4139, 4140, 4147, 4148,
                                          4153, 4154, 4149, 4150, 4112};
  EXPECT_TRUE(std::search(codes.begin(), codes.end(), bring_up.begin(), bring_up.end()) !=
              codes.end())
      << out;
  EXPECT_NE(out.find(R"("code":4148,"name":"negotiate-end","meaning":"serial speed negotiation )"
                     R"(ends","sub":0,"sub_meaning":"succeeded")"),
            std::string::npos)
      << out;
}

std::string JsonField(const std::string& json, const std::string& key) {
  const std::regex field("\"" + key + R"re(":("[^"]*"|[^,}]*))re");
  std::smatch match;
  return std::regex_search(json, match, field) ? match[1].str() : "(missing)";
}

TEST_F(HostIntegration, InfoReportsTheEngineOnThePseudoTerminal) {
  ASSERT_NO_FATAL_FAILURE(StartEngine(kScenario));
  int status = -1;
  const std::string out = RunTool({"info", "--port", pty(), "--assume-cts", "--json"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(JsonField(out, "init_result"), "0");
  EXPECT_EQ(JsonField(out, "engine"), "\"" + pty() + "\"");
  EXPECT_EQ(JsonField(out, "engine_works"), "true");
  EXPECT_EQ(JsonField(out, "revision"), "\"" + std::string(kRevision) + "\"");
  EXPECT_EQ(JsonField(out, "baud_rate"), "115200");
  EXPECT_LT(std::strtod(JsonField(out, "bring_up_ms").c_str(), nullptr), kBringUpLimitMs);
}

}  // namespace
}  // namespace vyn::test

// Sessions recorded on the simulated terminal and replayed on it, in this
// process, in virtual time: a session replays with every byte and time
// equal; a session edited by hand replays to what the library makes of the
// edit (a barcode changed, a reply removed), or is held against what the
// driver sends (a packet changed); every export a caller makes replays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "VynHw.h"
#include "host/host_test.h"
#include "platform/diagnostics.h"
#include "platform/session_file.h"
#include "replay.h"
#include "sim/scenario_file.h"
#include "support/caller_read.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kBarcodes =
    "[engine]\nrepeat_barcodes = yes\nscan_time_ms = 40\n"
    "[barcode]\ncode_type = 0x01\ndata = ABC1\n"
    "[barcode]\ncode_type = 0x03\ndata = VYN-0042\n";

// A firmware image that brings a revision of its own.
std::vector<uint8_t> Image() {
  std::string text = "Ver. TM11K02\r\n";
  text.resize(300, 'x');
  return {text.begin(), text.end()};
}

void Bringup() {
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
}

class SessionReplayTest : public SimTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    sim::Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(sim::ParseScenario(kBarcodes, &scenario, &errors));
    StartTerminal(scenario);
  }

  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }

  // The caller's calls on the fixture's terminal, recorded; the session's text.
  std::string Record(const std::function<void()>& caller, const std::string& name = "a.session") {
    std::string error;
    EXPECT_TRUE(platform::StartRecording(Path(name), &error)) << error;
    caller();
    platform::StopRecording();
    return ReadWholeFile(Path(name));
  }

  cli::ReplayReport Replay(const std::string& text, const std::string& record_to = "") {
    platform::RecordedSession session;
    std::string error;
    EXPECT_TRUE(platform::ParseSession(text, "edited.session", &session, &error)) << error;
    EXPECT_TRUE(cli::CheckReplayable(session, &error)) << error;
    cli::ReplayOptions options;
    if (!record_to.empty()) options.record_file = Path(record_to);
    cli::ReplayReport report;
    EXPECT_TRUE(cli::Replay(session, options, &report, &error)) << error;
    return report;
  }

  // The session with the line matching `pattern` replaced by `replacement`
  // (deleted when empty): a session changed by hand.
  static std::string Edited(const std::string& text, const std::string& pattern,
                            const std::string& replacement) {
    const std::regex line("(^|\n)" + pattern + "\n");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, line)) << pattern;
    const std::string with = replacement.empty() ? "" : replacement + "\n";
    return found.prefix().str() + found[1].str() + with + found.suffix().str();
  }

  TempFolder folder_;
};

TEST_F(SessionReplayTest, ASessionRecordedOnTheSimulatorReplaysWithEveryByteAndTimeEqual) {
  const std::vector<uint8_t> image = Image();
  const std::string recorded = Record([&] {
    Bringup();
    for (int read = 0; read < 3; ++read) EXPECT_EQ(CallerRead(), LscResultSuccess);
    char revision[LscFirmwareVersionBufferSize];
    EXPECT_EQ(LSCHwFWGetFirmwareVersion(revision), LscResultSuccess);
    EXPECT_EQ(LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size())),
              LscResultSuccess);
    LSCHwPowerDown();
    LSCHwPowerUp();
    EXPECT_EQ(CallerRead(), LscResultSuccess);
    LSCHwDeinit();
  });
  ResetDriverState();

  const cli::ReplayReport report = Replay(recorded, "replayed.session");
  EXPECT_FALSE(report.divergence.found) << report.divergence.message;
  EXPECT_GT(report.packets, 20u);
  // Not EXPECT_EQ: a difference would print both sessions whole.
  EXPECT_TRUE(ReadWholeFile(Path("replayed.session")) == recorded)
      << "the replay's own session differs from the one it replayed";
}

// A caller's every export, with the arguments it passes; the replay makes
// each again and meets the same results and outputs.
TEST_F(SessionReplayTest, EveryExportACallerMakesReplays) {
  const std::string recorded = Record([] {
    Bringup();
    LscCustomize customize{};
    LSCHwSetCustomize(&customize);
    int32_t value = 0;
    LSCHwSetReadTwiceMode(1);
    LSCHwGetReadTwiceMode(&value);
    LscConfiguration table;
    uint8_t select[LscAvailableSelectSize];
    LSCHwGetAvailableDigit(&table);
    LSCHwGetAvailableSelect(select);
    LSCHwCheckSupportAPI(1, &value);
    ScanTestResult results[2];
    LSCHwScanTest(0x102, 2, results);
    CalibResult calibration;
    LSCHwLaserCalibrationOn();
    LSCHwGetCalibResult(&calibration);
    LSCHwLaserCalibrationOff();
    uint8_t swing[LscEepromSwingParamSize];
    LSCHwCheckEepromModel();
    LSCHwGetEepromSwingParam(swing);
    LSCHwBuzzer(1);
    LSCHwLED(1);
    LSCHwVibrator(0);
    uint32_t w[8];
    LSCHwWriteLog(4111, 1, 2, 3, 4, 5, 6, 7);
    LSCHwReadLog(0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
    InSuspendSequence();
    const uint8_t request[] = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
    uint8_t reply[LscCommandReplyBufferSize];
    int32_t reply_length = 0;
    LSCHwSendReceiveCommandData(request, sizeof request, reply, &reply_length);
    LSCHwCloseSerialPort();
    LSCHwOpenSerialPort();
    LSCHwLaserOn();
    LSCHwLaserOff();
    LSCHwSetPortLog(2);
    LSCHwGetPortLog(&value);
    int32_t v[5];
    LSCHwSetSwing(1, 2, 3, 4, 5);
    LSCHwGetSwing(&v[0], &v[1], &v[2], &v[3], &v[4]);
    LscModuleInfo info;
    char name[LscProductNameSize];
    VynWideChar path[32];
    LSCHwGetModuleInfo(&info);
    LSCHwGetProductName(name);
    LSCHwGetSystemSettingsPath(path);
    LSCHwGetVirtualKey(1, &value);
    LSCHwGetPlatform(&value);
    LSCHwGetKeyQuickEventName(0x103, path);
    LSCHwGetNeedEarlyLed(&value);
    LSCHwDeinit();
  });
  ResetDriverState();
  for (const char* export_line :
       {"call LSCHwScanTest mode=258 count=2",
        "return LSCHwGetKeyQuickEventName 0 name=\"SubM_TrgKeyInputNotify\"",
        "return LSCHwGetProductName 0 name=\"HX-Q731\""}) {
    EXPECT_THAT(recorded, HasSubstr(export_line));
  }

  const cli::ReplayReport report = Replay(recorded);
  EXPECT_FALSE(report.divergence.found) << report.divergence.message;
  ASSERT_FALSE(report.calls.empty());
  EXPECT_EQ(report.calls.back().name, "LSCHwDeinit");
}

// The barcode's data and its checksum changed in the engine's bytes: the
// replay delivers the new barcode and says how it differs from the recorded.
TEST_F(SessionReplayTest, AnEditedBarcodeIsDeliveredAsEdited) {
  const std::string recorded = Record([] {
    Bringup();
    EXPECT_EQ(CallerRead(), LscResultSuccess);
  });
  ResetDriverState();
  // ABC1 -> ABD1: one more in byte 7, one less in the checksum's low byte.
  const std::regex decode_packet(
      "(\\S+) rx 115200 F3 00 00 01 41 42 43 31 ((?:00 ){8})(\\w\\w) (\\w\\w)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(recorded, found, decode_packet));
  const int checksum = std::stoi(found[3].str() + found[4].str(), nullptr, 16);
  char edited_checksum[8];
  std::snprintf(edited_checksum, sizeof edited_checksum, "%02X %02X", (checksum - 1) >> 8 & 0xFF,
                (checksum - 1) & 0xFF);
  const std::string edited = found.prefix().str() + found[1].str() +
                             " rx 115200 F3 00 00 01 41 42 44 31 " + found[2].str() +
                             edited_checksum + found.suffix().str();

  const cli::ReplayReport report = Replay(edited);
  ASSERT_TRUE(report.divergence.found);
  EXPECT_EQ(report.divergence.what, "call");
  EXPECT_THAT(report.divergence.message,
              HasSubstr("LSCHwGetDecodeResult: recorded 0 (Code 39, `*ABC1*`), replayed 0 (Code "
                        "39, `*ABD1*`)"));
}

// The lines a program before left enabled, as the window files keep them on
// the host: the driver's first output-enable writes carry them, and the
// replay finds the modules as the session's driver did.
TEST_F(SessionReplayTest, OutputEnablesAnEarlierProgramLeftReplayAsFound) {
  constexpr uint32_t kControlLinesEnabled = 0xBFF5FFFF;  // line_a, trigger, line_b
  constexpr uint32_t kPowerLineEnabled = 0xFFFEFFFF;
  {
    auto lock = terminal().Lock();
    terminal().board().PresetOutputEnable(sim::kControlGpioBase, kControlLinesEnabled);
    terminal().board().PresetOutputEnable(sim::kPowerGpioBase, kPowerLineEnabled);
  }
  const std::string recorded = Record([] {
    Bringup();
    EXPECT_EQ(CallerRead(), LscResultSuccess);
  });
  ResetDriverState();
  EXPECT_THAT(recorded, HasSubstr(" reg gpio_control.OE=0xBFF5FFFF"));

  const cli::ReplayReport report = Replay(recorded);
  EXPECT_FALSE(report.divergence.found) << report.divergence.message;
}

// The revision reply removed: the replay gives what the library gives an
// engine that does not answer.
TEST_F(SessionReplayTest, ARemovedReplyReplaysAsASilentEngine) {
  const std::string recorded = Record([] {
    Bringup();
    char revision[LscFirmwareVersionBufferSize];
    EXPECT_EQ(LSCHwFWGetFirmwareVersion(revision), LscResultSuccess);
  });
  ResetDriverState();
  // The second revision reply is the one of LSCHwFWGetFirmwareVersion.
  const std::string pattern = "\\S+ rx 115200 11( after \\S+)?";
  std::string edited = recorded;
  const size_t call = edited.find("call LSCHwFWGetFirmwareVersion");
  ASSERT_NE(call, std::string::npos);
  std::string after = edited.substr(call);
  after = Edited(after, pattern, "");
  after = Edited(after, "\\S+ rx 115200 A3 00 00 [0-9A-F ]+", "");
  edited = edited.substr(0, call) + after;

  // What a silent engine gives the same call.
  StartTerminal({});
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  terminal().DetachEngine();
  char revision[LscFirmwareVersionBufferSize];
  const int32_t silent = LSCHwFWGetFirmwareVersion(revision);
  ASSERT_NE(silent, LscResultSuccess);
  ResetDriverState();

  const cli::ReplayReport report = Replay(edited);
  ASSERT_TRUE(report.divergence.found);
  EXPECT_EQ(report.divergence.what, "call");
  ASSERT_FALSE(report.calls.empty());
  const cli::ReplayedCall& last = report.calls.back();
  EXPECT_EQ(last.name, "LSCHwFWGetFirmwareVersion");
  EXPECT_EQ(last.replay, std::to_string(silent));
}

// A packet of the driver's changed by hand in the session: the replay names
// the packet and the byte, and makes no call after it.
TEST_F(SessionReplayTest, ADriverPacketThatNoLongerMatchesIsNamedWithItsByte) {
  const std::string recorded = Record([] {
    Bringup();
    EXPECT_EQ(CallerRead(), LscResultSuccess);
  });
  ResetDriverState();
  // The speed command, the first packet: its value byte 6 (0x11) made 0x12.
  std::smatch found;
  const std::regex speed("(\\S+) tx 9600 07 C6 04 00 FF 9C 11 FD 83\n");
  ASSERT_TRUE(std::regex_search(recorded, found, speed));
  const std::string changed = found.prefix().str() + found[1].str() +
                              " tx 9600 07 C6 04 00 FF 9C 12 FD 83\n" + found.suffix().str();

  const cli::ReplayReport report = Replay(changed);
  ASSERT_TRUE(report.divergence.found);
  EXPECT_EQ(report.divergence.what, "packet");
  EXPECT_EQ(report.divergence.message,
            "packet 1 from the driver (parameter send): byte 6 recorded 0x12, sent 0x11");
  ASSERT_FALSE(report.calls.empty());
  EXPECT_EQ(report.calls.back().name, "LSCHwInit") << "no call is made after the divergence";
}

// A call line whose record was cut away by hand: the export is called with a
// record all zero, never with none, and the replay says where the library's
// upload then parts from the session.
TEST_F(SessionReplayTest, ACallLineWithItsRecordCutAwayReplaysWithAZeroRecord) {
  const std::string recorded = Record(Bringup);
  ResetDriverState();
  const std::regex record("(call LSCHwSetConfiguration) configuration=hex:[0-9A-F]+");
  ASSERT_TRUE(std::regex_search(recorded, record));
  const std::string edited = std::regex_replace(recorded, record, "$1");
  const cli::ReplayReport report = Replay(edited);
  ASSERT_TRUE(report.divergence.found);
  EXPECT_EQ(report.divergence.what, "packet");
  ASSERT_FALSE(report.calls.empty());
  EXPECT_EQ(report.calls.back().name, "LSCHwSetConfiguration");
}

}  // namespace
}  // namespace vyn::test

// Results a caller can trust, run as a caller runs the library: a call that
// returns 0 has left the engine holding what the driver counts as sent, a
// stored configuration reaches the engine after every way it comes back, and
// no stale byte decides what happens next.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VynHw.h"
#include "firmware/download_test.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "serial/port_log.h"
#include "support/acknowledged_values.h"
#include "support/fault_plan.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

using platform::Call;
using sim::kNsPerMs;

// A caller's configuration that differs from the defaults in a normal
// parameter (Code 39 off: parameter 0x00 = 0) and a pair (0x16/0x17).
LscConfiguration CallersConfiguration() {
  LscConfiguration configuration;
  LSCHwGetDefaultSettings(&configuration);
  configuration.EnableFlags &= ~0x1u;
  configuration.Slot[7].MinLength = 6;
  return configuration;
}

class TruthfulResultsTest : public LifecycleTest {
 protected:
  void ExpectEngineHoldsWhatTheTableCountsSent() {
    EXPECT_EQ(AcknowledgedButNotHeld(engine()), std::vector<std::string>{});
  }
  void ExpectEngineHoldsTheCallersConfiguration() {
    EXPECT_EQ(engine().Parameter(0x00), 0) << "Code 39 off";
    EXPECT_EQ(engine().Parameter(0x16), 6) << "the slot's minimum length";
    ExpectEngineHoldsWhatTheTableCountsSent();
  }
  static int32_t Download() {
    const Bytes image = PatternImage(300);
    return LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size()));
  }
};

// A failed batch leaves the replies to its later packets on their way. Taken
// for the replies to the next batch, they would acknowledge packets that a
// refusing engine never took: the next call would return 0 and the setting
// would be lost until the next power-on.
TEST_F(TruthfulResultsTest, LateRepliesOfAFailedBatchAcknowledgeNothingLater) {
  ASSERT_EQ(LSCHwInit(), 0);
  engine::EngineFaults spoilt_first;
  spoilt_first.bad_reply_checksum = engine::Occurrence::Only(1);
  engine().SetFaults(spoilt_first);
  LscConfiguration configuration = CallersConfiguration();
  configuration.EnableFlags = 0;  // many entries: a long batch
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), 0) << "the second batch is acknowledged";
  ExpectEngineHoldsWhatTheTableCountsSent();

  engine::EngineFaults refusing;
  refusing.refuse_parameters = engine::Occurrence::Always();
  engine().SetFaults(refusing);
  EXPECT_EQ(LSCHwSetReadTwiceMode(1), LscResultCommFailed);
  ExpectEngineHoldsWhatTheTableCountsSent();

  engine().SetFaults({});
  EXPECT_EQ(LSCHwSetReadTwiceMode(1), 0);
  ExpectEngineHoldsWhatTheTableCountsSent();
}

// A packet whose reply was spoilt may still have been taken: going back to
// the value acknowledged before must send it again, in the batch of normal
// commands and among the special commands alike.
TEST_F(TruthfulResultsTest, AnUnacknowledgedSendCountsAsChangedEvenWhenTheValueGoesBack) {
  struct Case {
    const char* name;
    int32_t (*set)(int value);
    std::optional<std::vector<uint8_t>> (*held)(engine::ScanEngine& engine);
  };
  const Case cases[] = {
      {"normal command 0x89", [](int value) { return LSCHwSetReadTwiceMode(value); },
       [](engine::ScanEngine& engine) -> std::optional<std::vector<uint8_t>> {
         const std::optional<uint8_t> value = engine.Parameter(0x89);
         if (!value) return std::nullopt;
         return std::vector<uint8_t>{*value};
       }},
      {"special command 0x18",
       [](int value) {
         LscConfiguration configuration = CallersConfiguration();
         configuration.EngineOptions = static_cast<uint8_t>(value);  // bit 0 of byte 8
         return LSCHwSetConfiguration(&configuration);
       },
       [](engine::ScanEngine& engine) { return engine.SpecialArguments(0x18); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartEngine({});
    ASSERT_EQ(LSCHwInit(), 0);
    ASSERT_EQ(c.set(0), 0);
    const std::optional<std::vector<uint8_t>> held0 = c.held(engine());
    engine::EngineFaults spoilt;
    spoilt.bad_reply_checksum = engine::Occurrence::Always();
    engine().SetFaults(spoilt);
    EXPECT_EQ(c.set(1), LscResultCommFailed);
    ASSERT_NE(c.held(engine()), held0) << "the engine took it, the reply was spoilt";
    engine().SetFaults({});
    EXPECT_EQ(c.set(0), 0);
    EXPECT_EQ(c.held(engine()), held0);
    ExpectEngineHoldsWhatTheTableCountsSent();
  }
}

// What the caller stored survives every way the engine comes back: a
// configuration, or a read-twice mode and customize record given without one.
// The revision's own templates stay too, also when a revision reply is spoilt
// on the way back.
TEST_F(TruthfulResultsTest, AStoredConfigurationReachesTheEngineAfterEveryComeBack) {
  enum class Given { kConfiguration, kReadTwiceAndCustomize };
  struct Case {
    const char* name;
    const char* revision;
    Given given;
    std::function<void()> come_back;
  };
  const auto spoil_revisions = [this] {
    engine::EngineFaults spoilt;
    spoilt.revision_length = 0;  // a reply without its text
    engine().SetFaults(spoilt);
  };
  const Case cases[] = {
      {"power down and up", "Ver. TM06J03m", Given::kConfiguration,
       [] {
         ASSERT_EQ(LSCHwPowerDown(), 0);
         ASSERT_EQ(LSCHwPowerUp(), 0);
       }},
      {"power up twice", "Ver. TM06J03m", Given::kConfiguration,
       [] { ASSERT_EQ(LSCHwPowerUp(), 0); }},
      {"init twice", "Ver. TM06J03m", Given::kConfiguration, [] { ASSERT_EQ(LSCHwInit(), 0); }},
      {"download", "Ver. TM06J03m", Given::kConfiguration, [] { ASSERT_EQ(Download(), 0); }},
      {"download, alternative templates", "Ver. TM10J01", Given::kConfiguration,
       [] { ASSERT_EQ(Download(), 0); }},
      {"power down and up, alternative templates", "Ver. TM10J01", Given::kConfiguration,
       [] {
         ASSERT_EQ(LSCHwPowerDown(), 0);
         ASSERT_EQ(LSCHwPowerUp(), 0);
       }},
      {"read-twice mode and customize record, download, alternative templates", "Ver. TM10J01",
       Given::kReadTwiceAndCustomize, [] { ASSERT_EQ(Download(), 0); }},
      {"revision spoilt at the power-up, configured again, alternative templates", "Ver. TM10J01",
       Given::kConfiguration,
       [&] {
         ASSERT_EQ(LSCHwPowerDown(), 0);
         spoil_revisions();
         ASSERT_EQ(LSCHwPowerUp(), 0);
         const LscConfiguration configuration = CallersConfiguration();
         ASSERT_EQ(LSCHwSetConfiguration(&configuration), 0);
       }},
      {"init again with the revision spoilt, alternative templates", "Ver. TM10J01",
       Given::kConfiguration,
       [&] {
         ASSERT_EQ(LSCHwPowerDown(), 0);
         spoil_revisions();
         ASSERT_EQ(LSCHwInit(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::EngineScenario scenario;
    scenario.revision = c.revision;
    StartEngine(scenario);
    ASSERT_EQ(LSCHwInit(), 0);
    if (c.given == Given::kConfiguration) {
      const LscConfiguration configuration = CallersConfiguration();
      ASSERT_EQ(LSCHwSetConfiguration(&configuration), 0);
    } else {
      LscCustomize customize = {};
      customize.CustomSelect = 1;  // special command 0x04: 52 45
      ASSERT_EQ(LSCHwSetCustomize(&customize), 0);
      ASSERT_EQ(LSCHwSetReadTwiceMode(1), 0);
    }
    // Chosen by the revision: the base of special command 0x18 and, in the
    // alternative templates, parameter 0x50.
    const std::optional<std::vector<uint8_t>> revision_base = engine().SpecialArguments(0x18);
    const std::optional<uint8_t> supplemental = engine().Parameter(0x50);
    c.come_back();
    EXPECT_EQ(g_state.ModuleWorks, 1);
    if (c.given == Given::kConfiguration) {
      ExpectEngineHoldsTheCallersConfiguration();
    } else {
      int32_t mode = -1;
      LSCHwGetReadTwiceMode(&mode);
      EXPECT_EQ(mode, 1);
      EXPECT_EQ(engine().Parameter(0x89), 0) << "read twice";
      EXPECT_EQ(engine().SpecialArguments(0x04), (std::vector<uint8_t>{0x52, 0x45}));
      ExpectEngineHoldsWhatTheTableCountsSent();
    }
    EXPECT_EQ(engine().SpecialArguments(0x18), revision_base) << "the revision's own values";
    EXPECT_EQ(engine().Parameter(0x50), supplemental) << "the revision's own templates";
  }
}

// A configuration given while the engine is marked not working is kept, with
// nothing sent, and reaches the engine once it works again.
TEST_F(TruthfulResultsTest, AConfigurationGivenWhileTheEngineIsDownIsSentWhenItWorksAgain) {
  struct Case {
    const char* name;
    std::function<void()> recover;
  };
  const Case cases[] = {
      {"download", [] { ASSERT_EQ(Download(), 0); }},
      {"init again",
       [] {
         ASSERT_EQ(LSCHwPowerDown(), 0);
         ASSERT_EQ(LSCHwInit(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::EngineScenario silent;
    silent.faults.silent = true;
    StartEngine(silent);
    ASSERT_EQ(LSCHwInit(), 0);
    ASSERT_EQ(g_state.ModuleWorks, 0);
    const size_t wire_bytes = terminal().line().wire().size();
    const LscConfiguration configuration = CallersConfiguration();
    EXPECT_EQ(LSCHwSetConfiguration(&configuration), 0);
    EXPECT_EQ(terminal().line().wire().size(), wire_bytes) << "nothing on the wire";

    engine().SetFaults({});
    c.recover();
    ASSERT_EQ(g_state.ModuleWorks, 1);
    ExpectEngineHoldsTheCallersConfiguration();
  }
}

// A failed bring-up says why on the debugger output and leaves the engine
// unpowered, the port closed and the speed at 9600.
TEST_F(TruthfulResultsTest, AFailedBringUpSaysWhyAndPowersTheEngineOff) {
  struct Case {
    const char* name;
    engine::EngineFaults faults;
    bool starts_at_115200;  // no speed to negotiate
    std::string message;
  };
  engine::EngineFaults silent;
  silent.silent = true;
  engine::EngineFaults refusing;
  refusing.refuse_parameters = engine::Occurrence::Always();
  const Case cases[] = {
      {"no speed negotiated", silent, false, "Excep@K,1,[VYN] changing baudrate failed\r\n"},
      {"parameters refused", refusing, true, "Excep@K,1,[VYN] send commands failed\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::EngineScenario scenario;
    scenario.faults = c.faults;
    scenario.starts_at_115200 = c.starts_at_115200;
    StartEngine(scenario);
    ASSERT_EQ(LSCHwInit(), 0);
    EXPECT_EQ(g_state.ModuleWorks, 0);
    EXPECT_TRUE(HasLine(debug_lines(), c.message));
    EXPECT_EQ(debug_lines().back(), kPowerDisable);
    EXPECT_FALSE(engine().powered());
    EXPECT_FALSE(terminal().line().is_open());
    EXPECT_EQ(g_state.BaudRate, 9600u);
  }
}

// An engine that reports a shorter revision than before: nothing of the
// longer one decides whether special command 0x71 may go.
TEST_F(TruthfulResultsTest, AShorterRevisionLeavesNoLetterBehind) {
  ASSERT_EQ(LSCHwInit(), 0);  // "Ver. TM06J03m" takes 0x71
  ASSERT_TRUE(engine().SpecialArguments(0x71).has_value());
  engine::EngineFaults shorter;
  shorter.revision_length = 12;  // "Ver. TM06J03", which does not
  engine().SetFaults(shorter);
  ASSERT_EQ(LSCHwPowerDown(), 0);
  ASSERT_EQ(LSCHwPowerUp(), 0);
  const LscConfiguration configuration = CallersConfiguration();
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), 0);
  EXPECT_FALSE(engine().SpecialArguments(0x71).has_value());
  ExpectEngineHoldsWhatTheTableCountsSent();
}

// A focus move of time 0 is not answered, so no late answer is left for the
// next exchange to take as its own.
TEST_F(TruthfulResultsTest, AFocusMoveOfTimeZeroLeavesNothingForTheNextExchange) {
  ASSERT_EQ(LSCHwInit(), 0);
  ASSERT_EQ(LSCHwFocusStart(50), 0);  // t = 50 / 100 = 0
  ASSERT_TRUE(terminal().WaitUntil([] { return LSCHwReadFocusSstatus() == 0; }));
  char version[LscFirmwareVersionBufferSize] = {};
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(version), 0);
  EXPECT_STREQ(version, "Ver. TM06J03m");
}

// A read time-out that could not be read is not put back as 0, which would
// leave the port with the shortest time-out and every later receive failing;
// the port keeps the time-outs it was opened with.
TEST_F(TruthfulResultsTest, AnUnreadableTimeOutIsNotRestoredAsZero) {
  ASSERT_EQ(LSCHwInit(), 0);
  const platform::SerialTimeouts opened = terminal().line().timeouts();
  uint8_t data[LscDecodeBufferSize];
  uint16_t length = 0;
  uint32_t symbology = 0;
  {
    FaultPlan plan;
    plan.FailNth(Call::kSerialGetTimeouts, 1);
    LSCHwGetDecodeResult(data, &length, &symbology);
  }
  EXPECT_EQ(terminal().line().timeouts().read_total_multiplier_ms, opened.read_total_multiplier_ms);
  EXPECT_EQ(terminal().line().timeouts().read_total_constant_ms, opened.read_total_constant_ms);
  char version[LscFirmwareVersionBufferSize] = {};
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(version), 0);
  EXPECT_STREQ(version, "Ver. TM06J03m");
  LscConfiguration configuration = CallersConfiguration();
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), 0);
}

TEST_F(TruthfulResultsTest, AFailedMappingSwitchesTheStartUpPortLogOffAgain) {
  terminal().registry().SetDword(kLaserKey, "PortLog", kPortLogDebugger);
  terminal().board().FailMapping(sim::kPadConfBase);
  EXPECT_EQ(LSCHwInit(), LscResultNotMapped);
  int32_t mode = -1;
  LSCHwGetPortLog(&mode);
  EXPECT_EQ(mode, kPortLogOff);
}

}  // namespace
}  // namespace vyn::test

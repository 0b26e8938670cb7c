/*
 * Drives the exported start-up, power, configuration, scan and teardown calls against a simulated
 * terminal and scan engine. Most tests bring the engine up with LSCHwInit, disturb one thing, and
 * then compare the driver's global state with what the engine holds, the serial line and the
 * debugger output. Faults are set on the engine before the call that should meet them. Debugger
 * lines pile up over a test, so they are cleared just before a step whose lines are counted or
 * compared.
 */
#include "support/lifecycle_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VynHw.h"
#include "config/command_templates.h"
#include "interface/driver_state.h"
#include "interface/registry_options.h"
#include "serial/serial_port.h"
#include "support/fault_plan.h"

namespace vyn::test {
namespace {

using sim::kNsPerMs;
using sim::kNsPerSecond;

// The line end belongs to each text: the captured output is compared with the skip line as a
// whole.
const std::string kSkipPowerUp = "Excep@K,1,[VYN] Fw does not work. skip power up\r\n";
const std::string kRetry = "Excep@K,1,[VYN] Retry Fw Pow ON\r\n";
const std::string kSpeedFailed = "Excep@K,1,[VYN] changing baudrate failed\r\n";

// The engine holds what a template says, read the way the template writes it.
void ExpectEngineHoldsTemplate(engine::ScanEngine& engine, const uint8_t* t) {
  // t[0] is the template's length counting itself, and the payload starts at t[5]. That first
  // payload byte is either a prefix, 0x4F or 0xF0, or already the first parameter number.
  SCOPED_TRACE(testing::Message() << "template for 0x" << std::hex << int{t[5]});
  if (t[5] == 0x4F) {
    const auto arguments = engine.SpecialArguments(t[6]);
    // Guards the dereference below. In a helper this returns to the caller only, so the test goes
    // on with the next template.
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<uint8_t>(t + 7, t + t[0]));
  } else if (t[5] == 0xF0) {
    EXPECT_EQ(engine.ExtendedParameter(t[6]), t[7]);
  } else {
    // Number and value alternate up to the length: with t[0] = 9 the pairs are bytes 5/6 and 7/8,
    // and i = 9 ends the loop.
    for (uint32_t i = 5; i + 1 < t[0]; i += 2) EXPECT_EQ(engine.Parameter(t[i]), t[i + 1]);
  }
}

TEST_F(LifecycleTest, InitBringsTheEngineUpWithEveryTemplateUploaded) {
  EventWatch events;
  EXPECT_EQ(LSCHwInit(), LscResultSuccess);
  EXPECT_EQ(g_state.ModuleWorks, 1);
  EXPECT_EQ(SerGetBaudrate(), 115200u);
  EXPECT_EQ(terminal().line().settings().baud_rate, 115200u);
  EXPECT_TRUE(engine().powered());
  EXPECT_EQ(engine().baud(), 115200u);
  for (uint32_t i = 0; i < CountTemplates(DefaultCommandTemplates); ++i) {
    ExpectEngineHoldsTemplate(engine(), DefaultCommandTemplates.Record[i]);
  }
  // The revision was read and the workers run.
  EXPECT_EQ(
      std::string(reinterpret_cast<char*>(g_state.ModuleRevision), g_state.ModuleRevisionLength),
      engine().scenario().revision);
  EXPECT_TRUE(g_workers_started);
  EXPECT_EQ(events.Codes(),
            (std::vector<uint32_t>{4111, 4139, 4140, 4147, 4148, 4153, 4154, 4149, 4150, 4112}));
  // Index 8 is the 4150 in the list of codes above; a change to that sequence moves this index
  // too.
  EXPECT_EQ(events.Records()[8], Event(4150, 0, 0, 12, 0)) << "twelve special commands, no retry";
}

// The upload during init already left the engine with these values, so translating the defaults
// must find no entry that differs.
TEST_F(LifecycleTest, DefaultConfigurationAfterInitSendsNoParameter) {
  ASSERT_EQ(LSCHwInit(), 0);
  const uint32_t before = EnginePackets();
  const LscConfiguration configuration = DefaultSettings();
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
  EXPECT_EQ(EnginePackets(), before);
}

TEST_F(LifecycleTest, ChangedConfigurationSendsExactlyTheChangedEntries) {
  ASSERT_EQ(LSCHwInit(), 0);
  LscConfiguration configuration = DefaultSettings();
  // Storing the defaults first makes the two edits below the only differences the next call can
  // find.
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), 0);
  // The old count doubles as the index of the first packet sent by the call under test.
  const size_t before = engine().received().size();

  configuration.EnableFlags &= ~0x1u;   // Code 39 off: parameter 0x00
  configuration.Slot[7].MinLength = 6;  // the pair 0x16/0x17
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
  const auto& received = engine().received();
  // Has to stop the test on a mismatch, because the next lines index the two new packets.
  ASSERT_EQ(received.size(), before + 2);
  EXPECT_EQ(received[before].bytes[5], 0x00);  // in table order
  EXPECT_EQ(received[before + 1].bytes[5], 0x16);
  EXPECT_EQ(engine().Parameter(0x00), 0);
  EXPECT_EQ(engine().Parameter(0x16), 6);
  // The pair travels in one packet, which is why two edits give two packets; the half that was not
  // edited arrives with its value unchanged.
  EXPECT_EQ(engine().Parameter(0x17), 0x3C);
}

// An engine that never answers is no failure of the init: the result is success, and only
// ModuleWorks tells that the engine is out of use. Later calls go by that mark.
TEST_F(LifecycleTest, SilentEngineLeavesTheLibraryUpAndTheEngineMarkedNotWorking) {
  engine::EngineScenario silent;
  silent.faults.silent = true;
  StartEngine(silent);
  const uint64_t start = now_ns();
  EXPECT_EQ(LSCHwInit(), LscResultSuccess);
  EXPECT_EQ(g_state.ModuleWorks, 0);
  EXPECT_FALSE(engine().powered()) << "powered off again";
  EXPECT_FALSE(terminal().line().is_open());
  EXPECT_EQ(SerGetBaudrate(), 9600u);
  EXPECT_TRUE(HasLine(debug_lines(), kPowerDisable));
  EXPECT_LT(now_ns() - start, 30 * kNsPerSecond) << "one bring-up: two negotiation passes";

  // Emptied so that the comparison below can demand the skip line and nothing else.
  terminal().ClearDebugLines();
  const uint32_t power_ons = engine().counts().power_ons;
  EXPECT_EQ(LSCHwPowerUp(), LscResultSuccess);
  EXPECT_EQ(debug_lines(), std::vector<std::string>{kSkipPowerUp});
  EXPECT_EQ(engine().counts().power_ons, power_ons) << "the engine is not touched";
  EXPECT_EQ(LSCHwFWGetFirmwareVersion(nullptr), LscResultCommFailed);

  const LscConfiguration configuration = DefaultSettings();
  const size_t wire_bytes = terminal().line().wire().size();
  EXPECT_EQ(LSCHwSetConfiguration(&configuration), LscResultSuccess);
  EXPECT_EQ(terminal().line().wire().size(), wire_bytes) << "nothing goes on the wire";
  EXPECT_EQ(std::memcmp(&g_state.CurrentConfiguration, &configuration, sizeof configuration), 0)
      << "the configuration is kept for the next bring-up";
}

// Unlike the init, a power-up reports the dead engine to its caller, after using up all five
// bring-ups.
TEST_F(LifecycleTest, FivePowerUpsThatFailMarkTheEngineNotWorking) {
  ASSERT_EQ(LSCHwInit(), 0);
  ASSERT_EQ(LSCHwPowerDown(), 0);
  engine::EngineFaults faults;
  faults.silent = true;
  // Set only after the init and the power-down, so that both still meet a healthy engine.
  engine().SetFaults(faults);
  terminal().ClearDebugLines();
  EXPECT_EQ(LSCHwPowerUp(), LscResultCommFailed);
  const std::vector<std::string> lines = debug_lines();
  // One retry line per failed bring-up, the last included: five failures give five lines, while
  // success at the third gives two.
  EXPECT_EQ(CountLine(lines, kRetry), 5);
  EXPECT_EQ(CountLine(lines, kSpeedFailed), 5) << "each bring-up says why it gave up";
  EXPECT_EQ(lines.back(), kPowerDisable);
  EXPECT_EQ(g_state.ModuleWorks, 0);
  EXPECT_FALSE(engine().powered());
  EXPECT_EQ(SerGetBaudrate(), 9600u);
}

// Passes the board's lines on to the engine, and clears the engine's faults
// at the n-th power-on from now: an engine that comes round by itself.
class HealAtPowerOn : public sim::BoardObserver {
 public:
  // Takes the place of the board's observer, so from here on the engine learns of line changes
  // only through OnBoardLine.
  HealAtPowerOn(sim::Terminal& terminal, uint32_t nth) : terminal_(terminal), nth_(nth) {
    terminal_.board().SetObserver(this);
  }
  // Hands the board back to the engine port; otherwise the board would keep a pointer to a
  // destroyed object. The terminal must therefore outlive this one.
  ~HealAtPowerOn() override { terminal_.board().SetObserver(&terminal_.engine_port()); }

  void OnBoardLine(sim::BoardLine line, bool high) override {
    // The increment comes last in the condition, so other lines and the power line going low are
    // not counted. With nth_ = 3 only the third rising edge matches.
    if (line == sim::BoardLine::kEnginePower && high && ++power_ons_ == nth_) {
      terminal_.engine().SetFaults({});
    }
    // Forwarded after the faults are cleared, so the engine is already healthy when it sees the
    // power come on.
    terminal_.engine_port().OnBoardLine(line, high);
  }

 private:
  sim::Terminal& terminal_;
  uint32_t nth_;
  uint32_t power_ons_ = 0;
};

TEST_F(LifecycleTest, PowerUpSucceedingAtTheThirdBringUp) {
  ASSERT_EQ(LSCHwInit(), 0);
  ASSERT_EQ(LSCHwPowerDown(), 0);
  engine::EngineFaults silent;
  silent.silent = true;
  engine().SetFaults(silent);
  // Created after the init, whose own power-on would otherwise count towards the three.
  HealAtPowerOn heal(terminal(), 3);
  terminal().ClearDebugLines();
  EXPECT_EQ(LSCHwPowerUp(), LscResultSuccess);
  EXPECT_EQ(CountLine(debug_lines(), kRetry), 2);
  EXPECT_EQ(g_state.ModuleWorks, 1);
  EXPECT_EQ(engine().baud(), 115200u);
}

TEST_F(LifecycleTest, InitSetsTheStartUpDefaults) {
  // Both start away from their defaults, so the checks pass only if the init writes them.
  g_state.ReadTwiceMode = 1;
  g_state.dwDoWpc = 9;
  ASSERT_EQ(LSCHwInit(), 0);
  EXPECT_EQ(std::vector<uint32_t>({g_state.dwDoCodabar, g_state.dwDoWpc, g_state.dwDoCode93,
                                   g_state.dwDoCode128, g_state.dwDoWpcAddonMode,
                                   g_state.dwDoCharComposeFix}),
            std::vector<uint32_t>({1, 0, 1, 1, 0, 1}));
  // Neither mode, so a getter that wrote nothing would be noticed.
  int32_t mode = -1;
  LSCHwGetReadTwiceMode(&mode);
  EXPECT_EQ(mode, 0);
}

TEST_F(LifecycleTest, RegistryPortLogCoversTheStartUpOnly) {
  terminal().registry().SetDword(kLaserKey, "PortLog", 2);
  ASSERT_EQ(LSCHwInit(), 0);
  int logged = 0;
  // rfind with position 0 matches only at the start of the line; the comparison adds 1 or 0.
  for (const std::string& line : debug_lines()) logged += line.rfind("send:", 0) == 0;
  EXPECT_GT(logged, 10) << "the bring-up's traffic is on the debugger output";
  int32_t mode = -1;
  LSCHwGetPortLog(&mode);
  EXPECT_EQ(mode, 0);
  terminal().ClearDebugLines();
  LscConfiguration configuration = DefaultSettings();
  // Switching every code off gives the call something to send; without traffic an empty log would
  // prove nothing.
  configuration.EnableFlags = 0;
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), 0);
  EXPECT_TRUE(debug_lines().empty()) << "later traffic is not logged";
}

TEST_F(LifecycleTest, TriggerIsPulledUnderTheScanLockAndReleased) {
  ASSERT_EQ(LSCHwInit(), 0);
  // Watching starts after the init, which leaves only the events of the two scan calls.
  EventWatch events;
  EXPECT_EQ(LSCHwStartScan(), 0);
  EXPECT_FALSE(terminal().board().LineHigh(sim::BoardLine::kTrigger)) << "active low";
  EXPECT_TRUE(engine().trigger_pulled());
  EXPECT_EQ(LSCHwStopScan(), 0);
  EXPECT_TRUE(terminal().board().LineHigh(sim::BoardLine::kTrigger));
  EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{4143, 4145}));
}

TEST_F(LifecycleTest, DeinitPowersDownAndKeepsTheEventLog) {
  ASSERT_EQ(LSCHwInit(), 0);
  EXPECT_EQ(LSCHwDeinit(), 0);
  EXPECT_FALSE(engine().powered());
  EXPECT_FALSE(terminal().line().is_open());
  EXPECT_EQ(g_state.ControlGpioWindow, nullptr);
  EXPECT_EQ(g_state.PadConfWindow, nullptr);
  // A failed bring-up goes back to 9600, but a teardown does not; the next init has to set the
  // starting speed itself.
  EXPECT_EQ(SerGetBaudrate(), 115200u) << "teardown keeps the speed";
  EXPECT_EQ(LSCHwWriteLog(5000, 1, 2, 3, 4, 5, 6, 7), 0) << "the ring stays mapped";
  EXPECT_EQ(ReadSlot(static_cast<int32_t>(NewestSlot())), Event(5000, 1, 2, 3, 4, 5, 6, 7));
}

TEST_F(LifecycleTest, SecondInitStartsFromNineSixHundredAndReusesTheWorkers) {
  ASSERT_EQ(LSCHwInit(), 0);
  ASSERT_EQ(LSCHwDeinit(), 0);
  // Read after the deinit: the handles outlive it, and finding the same ones after the second init
  // shows that no new events were made.
  const platform::Handle focus_event = g_state.FocusEvent;
  const platform::Handle buzzer_event = g_state.BuzzerEvent;
  terminal().ClearDebugLines();
  EXPECT_EQ(LSCHwInit(), LscResultSuccess);
  EXPECT_EQ(g_state.ModuleWorks, 1) << "the engine restarted at 9600 and was negotiated again";
  EXPECT_EQ(engine().baud(), 115200u);
  EXPECT_EQ(g_state.FocusEvent, focus_event) << "the same workers";
  EXPECT_EQ(g_state.BuzzerEvent, buzzer_event);
  EXPECT_FALSE(HasLine(debug_lines(), "Excep@K,1,[VYN] Fw does not work. power disable\r\n"));
}

TEST_F(LifecycleTest, FailedMappingFailsInitAndLeavesTheOtherExportsSafe) {
  // Makes one of the mappings fail, so the init gives up before the workers start. The calls below
  // must then cope without a completed init.
  terminal().board().FailMapping(sim::kPadConfBase);
  EventWatch events;
  EXPECT_EQ(LSCHwInit(), LscResultNotMapped);
  EXPECT_EQ(events.Codes(), std::vector<uint32_t>{4111}) << "no 4112";
  EXPECT_FALSE(g_workers_started);
  EXPECT_EQ(LSCHwStartScan(), 0);
  EXPECT_EQ(LSCHwStopScan(), 0);
  EXPECT_EQ(LSCHwPowerUp(), 0) << "the engine is marked not working";
  EXPECT_EQ(LSCHwDeinit(), 0);
}

TEST_F(LifecycleTest, AlternativeTemplatesForTheirRevisionOnlyAtTheFirstReading) {
  engine::EngineScenario tm10;
  tm10.revision = "Ver. TM10J01";
  StartEngine(tm10);
  terminal().registry().SetDword(kDecodeOptionsKey, "SupplementalCheck", 6);
  ASSERT_EQ(LSCHwInit(), 0);
  const std::string overlay = "Excep@K,1,[VYN] set KR-7720 settings\r\n";
  EXPECT_EQ(CountLine(debug_lines(), overlay), 1);
  EXPECT_EQ(engine().Parameter(0x50), 6) << "the registry's value";
  // This base comes with the revision's templates; the next steps check that a configuration does
  // not put the usual one back.
  EXPECT_EQ(engine().SpecialArguments(0x18), (std::vector<uint8_t>{0x01, 0x67}));

  // A later translation keeps the revision's base for special 0x18.
  LscConfiguration configuration = DefaultSettings();
  ASSERT_EQ(LSCHwSetConfiguration(&configuration), 0);
  EXPECT_EQ(engine().SpecialArguments(0x18), (std::vector<uint8_t>{0x01, 0x67}));

  ASSERT_EQ(LSCHwPowerDown(), 0);
  ASSERT_EQ(LSCHwPowerUp(), 0);
  // The lines were not cleared since the init, so a total of 1 means the second power-up added
  // none.
  EXPECT_EQ(CountLine(debug_lines(), overlay), 1) << "the revision was already known";
}

TEST_F(LifecycleTest, ReadTwiceModeBeforeAnyConfigurationTranslatesTheEmptyRecord) {
  ASSERT_EQ(LSCHwInit(), 0);
  // No configuration was stored, so the call translates a record of zeros: the code types below
  // end up disabled, and mode 1 appears as 0 in parameter 0x89.
  EXPECT_EQ(LSCHwSetReadTwiceMode(1), LscResultSuccess);
  EXPECT_EQ(engine().Parameter(0x89), 0);
  for (uint8_t enable : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x07}, uint8_t{0x0E}}) {
    EXPECT_EQ(engine().Parameter(enable), 0) << std::hex << int{enable};
  }
  int32_t mode = 0;
  LSCHwGetReadTwiceMode(&mode);
  EXPECT_EQ(mode, 1);
}

}  // namespace
}  // namespace vyn::test

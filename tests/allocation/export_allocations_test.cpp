// The driver makes no heap allocation once it is running: every export,
// called a second time, allocates nothing in the driver's code, on the
// simulated terminal and on the host backend, with the port log writing its
// file. (The simulated terminal's own allocations are counted apart.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VynHw.h"
#include "host/host_test.h"
#include "interface/driver_reset.h"
#include "platform/host/host_backend.h"
#include "platform/os.h"
#include "serial/port_log.h"
#include "sim/scenario_file.h"
#include "sim/terminal.h"
#include "support/allocation_counter.h"
#include "support/caller_read.h"
#include "support/child_process.h"
#include "support/do_nothing_exports.h"

namespace vyn::test {
namespace {

using namespace std::chrono_literals;

struct ExportCall {
  const char* name;
  std::function<void()> call;
  // It opens a device, a library or the serial port, where the host backend
  // itself allocates (settings lookups, its open-object records).
  bool opens_device = false;
};

constexpr const char* kBarcodeScenario =
    "[engine]\nrepeat_barcodes = yes\n[barcode]\ncode_type = 0x08\ndata = \"4912345678904\"\n";

void Read() { EXPECT_EQ(CallerRead(), LscResultSuccess) << "the read delivers its barcode"; }

// Every export with arguments a caller passes. Two configurations take turns,
// so that each call uploads a change.
std::vector<ExportCall> ExportCalls(bool with_download) {
  static LscConfiguration configurations[2];
  LSCHwGetDefaultSettings(&configurations[0]);
  configurations[1] = configurations[0];
  configurations[1].EnableFlags ^= 0x1u;
  static int turn = 0;
  static const uint8_t kRevisionRequest[] = {0x04, 0xA3, 0x04, 0x00, 0xFF, 0x55};
  static const std::vector<uint8_t> image(3 * 128 + 5, 0x5A);
  std::vector<ExportCall> calls = {
      {"SetConfiguration", [] { LSCHwSetConfiguration(&configurations[turn ^= 1]); }},
      {"Read", Read},
      {"SetCustomize",
       [] {
         LscCustomize customize{};
         LSCHwSetCustomize(&customize);
       }},
      {"ReadTwiceMode",
       [] {
         int32_t mode = 0;
         LSCHwGetReadTwiceMode(&mode);
         LSCHwSetReadTwiceMode(mode);
       }},
      {"Tables",
       [] {
         LscConfiguration table;
         uint8_t select[LscAvailableSelectSize];
         int32_t value = 0;
         LSCHwGetDefaultSettings(&table);
         LSCHwGetAvailableDigit(&table);
         LSCHwGetAvailableSelect(select);
         LSCHwCheckSupportAPI(1, &value);
         LSCHwCheckSupportAPI(-1, &value);
       }},
      {"FirmwareVersion",
       [] {
         char text[LscFirmwareVersionBufferSize];
         LSCHwFWGetFirmwareVersion(text);
       }},
      {"ScanTest",
       [] {
         ScanTestResult results[4];
         LSCHwScanTest(1, 2, results);
       }},
      {"Calibration",
       [] {
         CalibResult result;
         LSCHwLaserCalibrationOn();
         LSCHwGetCalibResult(&result);
         LSCHwLaserCalibrationOff();
       }},
      {"Focus",
       [] {
         LSCHwFocusStart(3);
         // The move runs on the focus worker: as a caller must, the next
         // engine operation waits for its end (on the host it would race
         // the move for the port).
         constexpr int kMostPolls = 5000;
         for (int poll = 0; poll < kMostPolls && LSCHwReadFocusSstatus() != 0; ++poll) os::Sleep(1);
       }},
      {"Eeprom",
       [] {
         uint8_t swing[LscEepromSwingParamSize];
         LSCHwCheckEepromModel();
         LSCHwGetEepromSwingParam(swing);
       },
       true},
      {"Indicators",
       [] {
         LSCHwBuzzer(1);
         LSCHwLED(1);
         LSCHwLED(0);
         LSCHwVibrator(1);
         LSCHwVibrator(0);
       },
       true},
      {"EventLog",
       [] {
         uint32_t w[8];
         LSCHwWriteLog(4111, 1, 2, 3, 4, 5, 6, 7);
         LSCHwReadLog(1, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
         InSuspendSequence();
       }},
      {"RawCommand",
       [] {
         uint8_t reply[LscCommandReplyBufferSize];
         int32_t length = sizeof reply;
         LSCHwSendReceiveCommandData(kRevisionRequest, sizeof kRevisionRequest, reply, &length);
       },
       true},
      {"SerialPort",
       [] {
         LSCHwOpenSerialPort();
         LSCHwCloseSerialPort();
       },
       true},
      {"Laser",
       [] {
         LSCHwLaserOn();
         LSCHwLaserOff();
       }},
      {"PortLogMode",
       [] {
         int32_t mode = 0;
         LSCHwGetPortLog(&mode);
         LSCHwSetPortLog(mode);
       }},
      {"Swing",
       [] {
         int32_t v[5];
         LSCHwGetSwing(&v[0], &v[1], &v[2], &v[3], &v[4]);
         LSCHwSetSwing(v[0], v[1], v[2], v[3], v[4]);
       }},
      {"Information",
       [] {
         LscModuleInfo info;
         char name[LscProductNameSize];
         VynWideChar path[1024];
         int32_t value = 0;
         LSCHwGetModuleInfo(&info);
         LSCHwGetProductName(name);
         LSCHwGetSystemSettingsPath(path);
         LSCHwGetVirtualKey(1, &value);
         LSCHwGetPlatform(&value);
         LSCHwGetKeyQuickEventName(1, path);
         LSCHwGetNeedEarlyLed(&value);
       }},
      {"DoNothing",
       [] {
         for (NoArguments stub : kDoNothingExports) stub();
       }},
      {"PowerCycle",
       [] {
         LSCHwPowerDown();
         LSCHwPowerUp();
       },
       true},
  };
  if (with_download) {
    calls.push_back({"Download", [] {
                       LSCHwFWDownloadFirmware(image.data(), static_cast<uint32_t>(image.size()));
                     }});
  }
  return calls;
}

// Runs every call twice; the second time each must allocate nothing in the
// driver (on the host: nothing at all, but where the backend opens a device).
// The port log writes its file all along.
void ExpectNoDriverAllocationsAtSteadyState(const std::vector<ExportCall>& calls,
                                            bool count_device_opens,
                                            const std::function<size_t()>& port_log_size) {
  for (const ExportCall& c : calls) c.call();
  const size_t logged = port_log_size();
  for (const ExportCall& c : calls) {
    if (c.opens_device && !count_device_opens) continue;
    AllocationCounter counter;
    c.call();
    EXPECT_EQ(counter.driver(), 0u) << c.name << " allocated in the driver";
  }
  EXPECT_GT(port_log_size(), logged) << "the port log was written";
}

TEST(ExportAllocationTest, NoneInTheDriverOnTheSimulatedTerminal) {
  sim::Scenario scenario;
  std::vector<std::string> errors;
  ASSERT_TRUE(sim::ParseScenario(kBarcodeScenario, &scenario, &errors));
  sim::Terminal terminal(scenario);
  terminal.Install();
  ASSERT_EQ(LSCHwSetPortLog(kPortLogFile), LscResultSuccess);
  ASSERT_EQ(LSCHwInit(), LscResultSuccess);
  ExpectNoDriverAllocationsAtSteadyState(ExportCalls(true), true, [&terminal] {
    return terminal.files().Content(kPortLogFileName).size();
  });
  LSCHwDeinit();
  ResetDriverState();
  platform::Install(nullptr);
}

// The engine model in a process of its own on a pseudo-terminal, in real
// time, as in the integration tests; `settings` added to the host's.
void ExpectNoAllocationsOnTheHost(const std::string& settings) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string scenario_path = folder.path() + "/engine.scn";
  std::ofstream(scenario_path) << kBarcodeScenario;
  const std::string memory = folder.path() + "/memory";
  auto engine = ChildProcess::Start({VYNHW_ENGINE_PROGRAM, "--windows", memory, "--scenario",
                                     scenario_path, "--exit-after", "120"});
  ASSERT_NE(engine, nullptr);
  const std::optional<std::string> pty = engine->ReadLine(5s);
  ASSERT_TRUE(pty.has_value()) << engine->err();
  {
    platform::host::HostBackend host(platform::Settings::Parse(
        "[host]\nserial.COM3 = " + *pty + "\nserial.assume_cts = yes\nmemory.folder = " + memory +
        "\nfiles.folder = " + folder.path() + "/files\n" + settings));
    host.Install();
    ASSERT_EQ(LSCHwSetPortLog(kPortLogFile), LscResultSuccess);
    ASSERT_EQ(LSCHwInit(), LscResultSuccess);
    const std::string log = folder.path() + "/files/VynPortLog.txt";
    ExpectNoDriverAllocationsAtSteadyState(ExportCalls(false), false, [&log] {
      std::error_code ignored;
      return static_cast<size_t>(std::filesystem::file_size(log, ignored));
    });
    LSCHwDeinit();
    ResetDriverState();
    platform::Install(nullptr);
  }
  engine->Terminate(5s);
}

TEST(ExportAllocationTest, NoneInTheDriverOrTheBackendOnTheHost) {
  ExpectNoAllocationsOnTheHost("");
}

// The session recorded as it goes ([host] record): the driver's thread
// formats into the recording's buffer, and its writer writes from there.
TEST(ExportAllocationTest, NoneInTheDriverOrTheBackendOnTheHostWithTheSessionRecorded) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string session = folder.path() + "/host.session";
  ExpectNoAllocationsOnTheHost("record = " + session + "\n");
  std::ifstream in(session);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" return LSCHwGetDecodeResult 0 "), std::string::npos)
      << "the reads are in the session";
}

}  // namespace
}  // namespace vyn::test

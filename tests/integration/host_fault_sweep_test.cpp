// The operation sweep on the host backend, in real time: the library in this
// process with the host installed, its faults injected at the same seam as
// on the simulated terminal, against vynhw-engine on a pseudo-terminal
// watching the window files. Wall time is what an operation costs here, so
// only the operations without long waits are swept, each call of them.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host_integration.h"
#include "interface/driver_state.h"
#include "platform/host/host_backend.h"
#include "support/event_records.h"
#include "support/operation_sweep.h"

namespace vyn::test {
namespace {

constexpr const char* kSweepRevision = "Ver. TM06J03m";

class HostFaultSweepTest : public HostIntegrationTest, public SweepWorld {
 protected:
  void SetUp() override {
    HostIntegrationTest::SetUp();
    // A quiet engine: a verbose one logs every packet to a pipe that is read
    // only when the test waits on the engine, and this many start-ups would
    // fill it and stall the engine.
    ASSERT_NO_FATAL_FAILURE(StartEngine(std::string("[engine]\nrevision = \"") + kSweepRevision +
                                            "\"\nscan_time_ms = 30\nrepeat_barcodes = yes\n"
                                            "[barcode]\ncode_type = 0x03\ndata = VYN128\n",
                                        EngineRun{.verbose = false}));
    const std::string folder = std::filesystem::path(SettingsPath()).parent_path().string();
    host_ = std::make_unique<platform::host::HostBackend>(platform::Settings::Parse(
        "[host]\nserial.COM3 = " + pty() + "\nserial.assume_cts = yes\nmemory.folder = " +
        MemoryFolder() + "\nfiles.folder = " + folder + "/files\ndebug.output = file:" + folder +
        "/debug.log\neeprom.library = " + VYNHW_TEST_EEPROM_LIBRARY + "\n"));
    host_->Install();
  }
  void TearDown() override {
    ResetDriverState();
    platform::Install(nullptr);
    HostIntegrationTest::TearDown();
  }

  void Begin() override {
    ResetDriverState();
    MapEventLogWindow();
  }
  uint64_t NowNs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  std::string Revision() override { return kSweepRevision; }
  std::string Barcode() override { return "VYN128"; }
  bool CallsRepeat() override { return false; }
  bool FreshStartEachRun() override { return false; }

 private:
  std::unique_ptr<platform::host::HostBackend> host_;
};

// A failed write leaves the engine without a request, and the receive after
// it waits out its time-outs: seconds of wall time per case here, while the
// simulated terminal sweeps those cases in virtual time.
std::vector<int> EveryCallButWrites(const std::vector<platform::Call>& calls) {
  std::vector<int> chosen;
  for (size_t n = 1; n <= calls.size(); ++n) {
    if (calls[n - 1] != platform::Call::kSerialWrite) chosen.push_back(static_cast<int>(n));
  }
  return chosen;
}

TEST_F(HostFaultSweepTest, EveryFailingCallOfTheShortOperationsOnTheHost) {
  for (const char* name :
       {"read", "configuration", "revision", "pass-through", "EEPROM", "indicators", "event log"}) {
    const auto start = std::chrono::steady_clock::now();
    const int calls = SweepOperation(*this, Operation(name), EveryCallButWrites);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    RecordProperty(name, std::to_string(calls) + " calls, " + std::to_string(ms.count()) + " ms");
  }
}

}  // namespace
}  // namespace vyn::test

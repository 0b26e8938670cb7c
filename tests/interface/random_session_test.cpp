// Random sessions: a caller's calls in a random order against an engine
// whose faults change at random, everything drawn from one seed. After each
// call the facts a caller and the hardware rely on are checked: after a 0
// result the engine holds every value the command table counts as
// acknowledged, and no call takes longer on the wire than its bound. Every
// session ends with the faults gone, and the engine must come back. A failure
// names the seed and the step that show it. VYNHW_SEED=N runs seed N alone,
// VYNHW_SEEDS=A-B the seeds A to B (scripts/soak.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "support/acknowledged_values.h"
#include "support/lifecycle_test.h"
#include "support/sanitized_build.h"

namespace vyn::test {
namespace {

constexpr int kStepsPerSession = 60;
// A sanitized build runs sessions about ten times slower: it takes the first
// seeds only, and the release build all of them.
constexpr uint32_t kDefaultSeeds = kSanitizedBuild ? 32 : 256;

using sim::kNsPerSecond;

// The longest each call may take in virtual time, whatever the engine does;
// anything beyond means a wait without end. An upload ends at a command that
// fails five attempts (a CTS wait, five empty reads and a quiet wait each);
// a bring-up adds two negotiation passes; a power-up is five bring-ups.
constexpr uint64_t kUploadBoundNs = 40 * kNsPerSecond;
constexpr uint64_t kBringUpBoundNs = 60 * kNsPerSecond;
constexpr uint64_t kPowerUpBoundNs = 5 * kBringUpBoundNs;
constexpr uint64_t kRevisionBoundNs = 10 * kNsPerSecond;
constexpr uint64_t kReadBoundNs = 5 * kNsPerSecond;
constexpr uint64_t kPowerDownBoundNs = 1 * kNsPerSecond;

// One call of the session: its name for the messages, its result and how
// long it may take.
struct ExportCall {
  const char* name;
  int32_t result;
  uint64_t bound_ns;
};

// The seeds to run: VYNHW_SEED=N alone, VYNHW_SEEDS=A-B a range, otherwise
// 1 to kDefaultSeeds.
std::pair<uint32_t, uint32_t> SeedRange() {
  if (const char* seed = std::getenv("VYNHW_SEED")) {
    const auto n = static_cast<uint32_t>(std::strtoul(seed, nullptr, 0));
    return {n, n};
  }
  if (const char* seeds = std::getenv("VYNHW_SEEDS")) {
    char* end = nullptr;
    const auto first = static_cast<uint32_t>(std::strtoul(seeds, &end, 0));
    const auto last =
        *end == '-' ? static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 0)) : first;
    return {first, last};
  }
  return {1, kDefaultSeeds};
}

engine::EngineScenario EngineWithBarcodes() {
  engine::EngineScenario scenario;
  const std::pair<uint8_t, const char*> reads[] = {{0x01, "VYN42"},
                                                   {0x0B, "4901234567894"},
                                                   {0x03, "ABC123"},
                                                   {0x0F,
                                                    "\x1D"
                                                    "0112345"}};
  for (const auto& [code_type, data] : reads) {
    engine::Barcode barcode;
    barcode.code_type = code_type;
    barcode.data = data;
    scenario.barcodes.push_back(barcode);
  }
  scenario.repeat_barcodes = true;
  return scenario;
}

class RandomSessionTest : public LifecycleTest {
 protected:
  // 32-bit draws, so that every value converts without a cast.
  using Random = std::mt19937;
  static uint32_t Draw(Random& random) { return static_cast<uint32_t>(random()); }

  static engine::Occurrence AnyOccurrence(Random& random) {
    switch (random() % 4) {
      case 0:
        return engine::Occurrence::Always();
      case 1:
        return engine::Occurrence::Only(1 + Draw(random) % 5);
      default:
        return engine::Occurrence::Never();
    }
  }

  engine::EngineFaults AnyFaults(Random& random) {
    engine::EngineFaults faults;
    if (random() % 3 != 0) return faults;  // mostly a healthy engine
    faults.silent = random() % 6 == 0;
    faults.no_cts = random() % 6 == 0;
    faults.cts_late_ns = random() % 4 == 0 ? (Draw(random) % 1500) * sim::kNsPerMs : 0;
    faults.bad_reply_checksum = AnyOccurrence(random);
    faults.refuse_parameters = AnyOccurrence(random);
    faults.decode_invalid_interrupt = AnyOccurrence(random);
    faults.decode_bad_checksum = AnyOccurrence(random);
    faults.decode_truncated = AnyOccurrence(random);
    faults.host_ack_no_cts = AnyOccurrence(random);
    return faults;
  }

  // What holds after every call, whatever went wrong on the line.
  void CheckInvariants() { CheckDriverState(); }

  ExportCall Step(Random& random, const LscConfiguration& defaults) {
    const std::set<int32_t> zero_or_comm = {0, LscResultCommFailed};
    switch (random() % 9) {
      case 0: {
        LscConfiguration configuration = defaults;
        configuration.EnableFlags ^= 1u << (Draw(random) % 17);
        configuration.DecodeLevel = static_cast<int32_t>(Draw(random) % 10);
        const int32_t result = LSCHwSetConfiguration(&configuration);
        EXPECT_TRUE(zero_or_comm.count(result));
        return {"LSCHwSetConfiguration", result, kUploadBoundNs};
      }
      case 1: {
        const int32_t result = LSCHwSetReadTwiceMode(static_cast<int32_t>(random() % 2));
        EXPECT_TRUE(zero_or_comm.count(result));
        return {"LSCHwSetReadTwiceMode", result, kUploadBoundNs};
      }
      case 2:
      case 3: {
        EXPECT_EQ(LSCHwStartScan(), 0);
        uint8_t data[LscDecodeBufferSize];
        std::memset(data, 0xEE, sizeof data);
        uint16_t length = 0xBEEF;
        uint32_t symbology = 0xBEEF;
        const int32_t result = LSCHwGetDecodeResult(data, &length, &symbology);
        EXPECT_TRUE(result == 0 || result == LscResultPowerCycled || result == LscResultCommFailed)
            << result;
        if (result == 0) {
          EXPECT_GT(length, 0);
          EXPECT_LE(length, LscDecodeBufferSize);
        }
        EXPECT_EQ(LSCHwStopScan(), 0);
        return {"LSCHwGetDecodeResult", result, kReadBoundNs};
      }
      case 4: {
        const int32_t result = LSCHwPowerDown();
        EXPECT_EQ(result, 0);
        return {"LSCHwPowerDown", result, kPowerDownBoundNs};
      }
      case 5: {
        const int32_t result = LSCHwPowerUp();
        EXPECT_TRUE(zero_or_comm.count(result));
        return {"LSCHwPowerUp", result, kPowerUpBoundNs};
      }
      case 6: {
        char version[LscFirmwareVersionBufferSize];
        std::memset(version, 'x', sizeof version);
        const int32_t result = LSCHwFWGetFirmwareVersion(version);
        EXPECT_TRUE(zero_or_comm.count(result));
        if (result == 0) {
          EXPECT_NE(std::memchr(version, 0, sizeof version), nullptr);
        }
        return {"LSCHwFWGetFirmwareVersion", result, kRevisionBoundNs};
      }
      case 7:
        engine().SetFaults(AnyFaults(random));
        return {"new faults", 0, 0};
      default: {
        const int32_t result = LSCHwInit();
        EXPECT_EQ(result, 0);
        return {"LSCHwInit", result, kBringUpBoundNs};
      }
    }
  }

  // After a call that returned 0: the engine holds what the table counts sent.
  void CheckAcknowledged(const ExportCall& call) {
    if (call.result != 0) return;
    EXPECT_EQ(AcknowledgedButNotHeld(engine()), std::vector<std::string>{})
        << "after " << call.name << " returned 0";
  }

  // With the faults gone the engine comes back: bring-up, configuration and a
  // read all succeed.
  void ExpectEngineComesBack(const LscConfiguration& defaults) {
    SCOPED_TRACE("faults off");
    engine().SetFaults({});
    EXPECT_EQ(LSCHwPowerDown(), 0);
    EXPECT_EQ(LSCHwInit(), 0);
    EXPECT_EQ(g_state.ModuleWorks, 1);
    EXPECT_EQ(LSCHwSetConfiguration(&defaults), 0);
    CheckAcknowledged({"LSCHwSetConfiguration", 0, kUploadBoundNs});
    EXPECT_EQ(LSCHwStartScan(), 0);
    uint8_t data[LscDecodeBufferSize];
    uint16_t length = 0;
    uint32_t symbology = 0;
    int32_t result = LscResultCommFailed;
    for (int poll = 0; poll < kComeBackPolls && result != 0; ++poll) {
      result = LSCHwGetDecodeResult(data, &length, &symbology);
    }
    EXPECT_EQ(result, 0) << "a read after the faults are gone";
    EXPECT_EQ(LSCHwStopScan(), 0);
    CheckInvariants();
  }

  void RunSession(uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VYNHW_SEED=" << seed << ")");
    StartEngine(EngineWithBarcodes());
    Random random(seed);
    ASSERT_EQ(LSCHwInit(), 0);
    const LscConfiguration defaults = DefaultSettings();
    for (int step = 0; step < kStepsPerSession && !HasFailure(); ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      const uint64_t start_ns = now_ns();
      const ExportCall call = Step(random, defaults);
      EXPECT_LE(now_ns() - start_ns, call.bound_ns) << call.name << " took too long";
      CheckInvariants();
      CheckAcknowledged(call);
    }
    if (!HasFailure()) ExpectEngineComesBack(defaults);
  }

  static constexpr int kComeBackPolls = 20;
};

TEST_F(RandomSessionTest, EveryCallKeepsItsPromisesUnderRandomFaults) {
  const auto [first, last] = SeedRange();
  for (uint32_t seed = first; seed <= last && !HasFailure(); ++seed) RunSession(seed);
}

}  // namespace
}  // namespace vyn::test

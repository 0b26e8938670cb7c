// Random sessions: a caller's calls in a random order against an engine
// whose faults change at random, everything drawn from one seed. After each
// call the facts a caller and the hardware rely on are checked; a failure
// names the seed and the step that show it. VYNHW_SEED=N runs seed N alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "support/lifecycle_test.h"

namespace vyn::test {
namespace {

constexpr int kStepsPerSession = 60;
constexpr uint32_t kDefaultSeeds = 24;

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

  void Step(Random& random, const LscConfiguration& defaults) {
    const std::set<int32_t> zero_or_comm = {0, LscResultCommFailed};
    switch (random() % 9) {
      case 0: {
        LscConfiguration configuration = defaults;
        configuration.EnableFlags ^= 1u << (Draw(random) % 17);
        configuration.DecodeLevel = static_cast<int32_t>(Draw(random) % 10);
        EXPECT_TRUE(zero_or_comm.count(LSCHwSetConfiguration(&configuration)));
        break;
      }
      case 1:
        EXPECT_TRUE(zero_or_comm.count(LSCHwSetReadTwiceMode(static_cast<int32_t>(random() % 2))));
        break;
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
        break;
      }
      case 4:
        EXPECT_EQ(LSCHwPowerDown(), 0);
        break;
      case 5:
        EXPECT_TRUE(zero_or_comm.count(LSCHwPowerUp()));
        break;
      case 6: {
        char version[LscFirmwareVersionBufferSize];
        std::memset(version, 'x', sizeof version);
        const int32_t result = LSCHwFWGetFirmwareVersion(version);
        EXPECT_TRUE(zero_or_comm.count(result));
        if (result == 0) {
          EXPECT_NE(std::memchr(version, 0, sizeof version), nullptr);
        }
        break;
      }
      case 7:
        engine().SetFaults(AnyFaults(random));
        break;
      case 8:
        EXPECT_EQ(LSCHwInit(), 0);
        break;
    }
  }

  void RunSession(uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VYNHW_SEED=" << seed << ")");
    StartEngine(EngineWithBarcodes());
    Random random(seed);
    ASSERT_EQ(LSCHwInit(), 0);
    const LscConfiguration defaults = DefaultSettings();
    for (int step = 0; step < kStepsPerSession && !HasFailure(); ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      Step(random, defaults);
      CheckInvariants();
    }
    // With the faults gone the engine comes back, as a caller would hope.
    engine().SetFaults({});
    EXPECT_EQ(LSCHwPowerDown(), 0);
    EXPECT_EQ(LSCHwInit(), 0);
    EXPECT_EQ(g_state.ModuleWorks, 1);
    EXPECT_EQ(LSCHwSetConfiguration(&defaults), 0);
  }
};

TEST_F(RandomSessionTest, EveryCallKeepsItsPromisesUnderRandomFaults) {
  if (const char* seed = std::getenv("VYNHW_SEED")) {
    RunSession(static_cast<uint32_t>(std::strtoul(seed, nullptr, 0)));
    return;
  }
  for (uint32_t seed = 1; seed <= kDefaultSeeds && !HasFailure(); ++seed) RunSession(seed);
}

}  // namespace
}  // namespace vyn::test

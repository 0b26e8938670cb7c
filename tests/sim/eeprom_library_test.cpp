// The simulated EEPROM library as the driver reaches it, through the
// terminal's library calls and the plain entry point they hand out.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/os.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using platform::EepromReadFunction;

// The error numbers LastError() must give after a failed LoadLibrary and a failed GetProcAddress;
// Windows uses the same two.
constexpr uint32_t kModNotFound = 126;
constexpr uint32_t kProcNotFound = 127;

class EepromLibraryTest : public SimTest {
 protected:
  // The handle goes out through the pointer so that the caller can release it. A null result has
  // two causes: the library did not load, or it loaded without the entry, and then *library still
  // holds a load.
  EepromReadFunction LoadEntryPoint(os::Handle* library) {
    *library = os::LoadLibrary("eeprom.dll");
    if (*library == os::kNullHandle) return nullptr;
    return reinterpret_cast<EepromReadFunction>(os::GetProcAddress(*library, "E2pRead"));
  }
};

TEST_F(EepromLibraryTest, TheEntryPointReadsTheContents) {
  sim::Scenario scenario;
  // Each byte holds its own address, so a value read back shows which address was read.
  for (uint32_t i = 0; i < sim::kEepromBytes; ++i)
    scenario.eeprom.contents[i] = static_cast<uint8_t>(i);
  StartTerminal(scenario);
  os::Handle library = os::kNullHandle;
  const EepromReadFunction read = LoadEntryPoint(&library);
  ASSERT_NE(read, nullptr);

  std::array<uint8_t, 4> bytes{};
  EXPECT_EQ(read(106, 0, bytes.data(), 4), 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{106, 107, 108, 109}));
  EXPECT_EQ(read(124, 0, bytes.data(), 4), 0) << "the last four bytes";
  // 124 + 4 = 128 just fits; 125 + 4 = 129 passes the end by one byte.
  EXPECT_EQ(read(125, 0, bytes.data(), 4), sim::kEepromOutOfRange);
  // In 32 bits 0xFFFFFFFF + 4 wraps to 3, so a check on the sum alone would let this address
  // through.
  EXPECT_EQ(read(0xFFFFFFFF, 0, bytes.data(), 4), sim::kEepromOutOfRange);
  EXPECT_EQ(read(0, 1, bytes.data(), 4), sim::kEepromBadArgument);
  // The three refused reads are recorded along with the two good ones.
  EXPECT_EQ(terminal().eeprom().reads().size(), 5u);

  EXPECT_TRUE(os::FreeLibrary(library));
  EXPECT_FALSE(os::FreeLibrary(library)) << "released once per load";
  EXPECT_EQ(terminal().eeprom().loaded(), 0u);
}

TEST_F(EepromLibraryTest, NamesAndMissingPartsFailAsOnTheTerminal) {
  EXPECT_NE(os::LoadLibrary("EEPROM.DLL"), os::kNullHandle) << "file names ignore case";
  EXPECT_EQ(os::LoadLibrary("other.dll"), os::kNullHandle);
  EXPECT_EQ(os::LastError(), kModNotFound);
  const os::Handle library = os::LoadLibrary("eeprom.dll");
  EXPECT_EQ(os::GetProcAddress(library, "e2pread"), nullptr) << "entry names keep their case";
  EXPECT_EQ(os::LastError(), kProcNotFound);
  // The upper-case load and the later one are both still held; the failed load of other.dll adds
  // nothing.
  EXPECT_EQ(terminal().eeprom().loaded(), 2u);

  sim::Scenario scenario;
  scenario.eeprom.present = false;
  StartTerminal(scenario);
  EXPECT_EQ(os::LoadLibrary("eeprom.dll"), os::kNullHandle);
  EXPECT_EQ(os::LastError(), kModNotFound);

  scenario.eeprom.present = true;
  scenario.eeprom.entry_point = false;
  StartTerminal(scenario);
  EXPECT_EQ(os::GetProcAddress(os::LoadLibrary("eeprom.dll"), "E2pRead"), nullptr);
}

TEST_F(EepromLibraryTest, TheEntryPointReachesTheEepromLoadedLast) {
  sim::Scenario first;
  first.eeprom.contents[0] = 0x11;
  sim::Scenario second;
  second.eeprom.contents[0] = 0x22;
  StartTerminal(first);
  os::Handle library = os::kNullHandle;
  const EepromReadFunction read = LoadEntryPoint(&library);
  ASSERT_NE(read, nullptr);

  // A second terminal lives beside the fixture's. Loading on it redirects the function pointer
  // already obtained, which carries no terminal of its own.
  auto other = std::make_unique<sim::Terminal>(second);
  other->eeprom().Load("eeprom.dll");
  uint8_t byte = 0;
  EXPECT_EQ(read(0, 0, &byte, 1), 0);
  EXPECT_EQ(byte, 0x22);
  other.reset();
  // The first terminal still has its library loaded, yet the call does not fall back to it.
  EXPECT_EQ(read(0, 0, &byte, 1), sim::kEepromNotAvailable) << "its terminal is gone";

  terminal().eeprom().SetReadError(9);
  // Loading again makes the fixture's terminal the current one. Its error 9, set on no other
  // terminal, shows who answered.
  os::LoadLibrary("eeprom.dll");
  EXPECT_EQ(read(0, 0, &byte, 1), 9);
}

}  // namespace
}  // namespace vyn::test

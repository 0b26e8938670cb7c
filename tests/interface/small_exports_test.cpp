/*
 * Covers the exports that need no running engine: key translation, fixed names and numbers, stored
 * modes, module information, the serial port and the calls that do nothing. The tests call them on
 * a fresh simulated terminal without an init. Outputs are mostly filled with a marker value first,
 * so that both a missing write and a write too far show up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VynHw.h"
#include "interface/driver_state.h"
#include "support/do_nothing_exports.h"
#include "support/sim_test.h"

namespace vyn::test {
namespace {

using SmallExportsTest = SimTest;

// Widens one char to one unit, which suits the ASCII names used here, and appends the terminator:
// the 9 letters of FlashDisk give 10 units.
std::vector<VynWideChar> Wide(const char* text) {
  std::vector<VynWideChar> wide;
  for (const char* c = text; *c != 0; ++c) wide.push_back(static_cast<VynWideChar>(*c));
  wide.push_back(0);
  return wide;
}

TEST_F(SmallExportsTest, VirtualKeysTranslateSingleListedBits) {
  struct Case {
    uint32_t key;
    int32_t result, virtual_key;
  };
  // Exactly one listed bit translates. No bit, two bits (0x003) or an unlisted bit (0x200) give
  // 101.
  for (const Case& c :
       {Case{0x001, 0, 0xEA}, Case{0x002, 0, 0xE9}, Case{0x004, 0, 0xE0}, Case{0x008, 0, 0x25},
        Case{0x010, 0, 0x27}, Case{0x020, 0, 0x26}, Case{0x040, 0, 0x28}, Case{0x080, 0, 0xEB},
        Case{0x100, 0, 0xE6}, Case{0x000, 101, -7}, Case{0x003, 101, -7}, Case{0x200, 101, -7},
        Case{0xFFFFFFFF, 101, -7}}) {
    SCOPED_TRACE(c.key);
    // No listed key has this value, so finding it again in the failing cases proves that the
    // output was not written.
    int32_t virtual_key = -7;
    EXPECT_EQ(LSCHwGetVirtualKey(c.key, &virtual_key), c.result);
    EXPECT_EQ(virtual_key, c.virtual_key);
  }
}

TEST_F(SmallExportsTest, QuickEventNameNeedsAllThreeTriggerBits) {
  const std::vector<VynWideChar> name = Wide("SubM_TrgKeyInputNotify");
  // 22 letters and the terminator, which makes index 23 the first unit beyond the name.
  ASSERT_EQ(name.size(), 23u);
  struct Case {
    uint32_t keys;
    bool written;
  };
  // The bits 0x100, 0x002 and 0x001 must all be set, and further bits do no harm. The result is 0
  // either way, so only the buffer tells whether a name was given.
  for (const Case& c :
       {Case{0x103, true}, Case{0x1FF, true}, Case{0xFFFFFFFF, true}, Case{0x003, false},
        Case{0x101, false}, Case{0x102, false}, Case{0, false}}) {
    SCOPED_TRACE(c.keys);
    std::vector<VynWideChar> buffer(32, 0x7777);
    EXPECT_EQ(LSCHwGetKeyQuickEventName(c.keys, buffer.data()), 0);
    if (c.written) {
      EXPECT_TRUE(std::equal(name.begin(), name.end(), buffer.begin()));
      EXPECT_EQ(buffer[23], 0x7777) << "nothing beyond the name";
    } else {
      EXPECT_EQ(buffer, std::vector<VynWideChar>(32, 0x7777));
    }
  }
}

TEST_F(SmallExportsTest, FixedFactsOfTheTerminal) {
  char product[9];
  std::memset(product, 'x', sizeof product);
  EXPECT_EQ(LSCHwGetProductName(product), 0);
  // Seven characters and the terminator fill eight bytes; the ninth must still be the x. memcmp is
  // used because a string comparison would stop at the terminator.
  EXPECT_EQ(std::memcmp(product, "HX-Q731\0x", 9), 0);

  std::vector<VynWideChar> path(12, 0x7777);
  EXPECT_EQ(LSCHwGetSystemSettingsPath(path.data()), 0);
  const std::vector<VynWideChar> expected = Wide("FlashDisk");
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), path.begin()));
  // The name and its terminator take units 0 to 9.
  EXPECT_EQ(path[10], 0x7777);

  int32_t value = 0;
  EXPECT_EQ(LSCHwGetPlatform(&value), 0);
  EXPECT_EQ(value, 1);
  // Reset so that the 1 below can only come from the second call.
  value = 0;
  EXPECT_EQ(LSCHwGetNeedEarlyLed(&value), 0);
  EXPECT_EQ(value, 1);
}

TEST_F(SmallExportsTest, SwingValuesRoundTripAsSixteenBitPairs) {
  int32_t mode = -1, v1 = -1, v2 = -1, v3 = -1, v4 = -1;
  EXPECT_EQ(LSCHwGetSwing(&mode, &v1, &v2, &v3, &v4), 0);
  EXPECT_EQ(std::vector<int32_t>({mode, v1, v2, v3, v4}), std::vector<int32_t>(5, 0));

  EXPECT_EQ(LSCHwSetSwing(5, 0x12345, 2, 3, 0xFFFF), 0);
  // Each value keeps its low 16 bits, high byte first: 0x12345 becomes 0x2345 and is stored as 23
  // 45. The mode is not part of these eight bytes.
  const uint8_t packed[8] = {0x23, 0x45, 0x00, 0x02, 0x00, 0x03, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(g_state.SwingParams, packed, 8), 0);
  EXPECT_EQ(LSCHwGetSwing(&mode, &v1, &v2, &v3, &v4), 0);
  // The pairs are read back unsigned, so 0xFFFF returns as 65535 and not as -1.
  EXPECT_EQ(std::vector<int32_t>({mode, v1, v2, v3, v4}),
            std::vector<int32_t>({5, 0x2345, 2, 3, 0xFFFF}));
}

TEST_F(SmallExportsTest, ModuleInfoCarriesAtMost63RevisionBytes) {
  struct Case {
    uint32_t length;
    uint32_t copied;
  };
  // A length of 100 is cut to 63, which leaves the last of the 64 bytes as the terminator.
  for (const Case& c : {Case{0, 0}, Case{10, 10}, Case{63, 63}, Case{100, 63}}) {
    SCOPED_TRACE(c.length);
    for (uint32_t i = 0; i < kModuleRevisionBytes; ++i) {
      // Letters are never 0, so a byte copied beyond the limit would fail the zero check below.
      g_state.ModuleRevision[i] = static_cast<uint8_t>('A' + i % 26);
    }
    g_state.ModuleRevisionLength = c.length;
    LscModuleInfo info;
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(LSCHwGetModuleInfo(&info), 0);
    EXPECT_EQ(std::memcmp(info.Revision, g_state.ModuleRevision, c.copied), 0);
    // The rest of the field is cleared, not left as it was: with a length of 10, bytes 10 to 63
    // must be 0.
    for (uint32_t i = c.copied; i < 64; ++i) EXPECT_EQ(info.Revision[i], 0) << i;
    EXPECT_EQ(info.InfoKind, 2u);
    for (uint8_t b : info.CallerOwned) ASSERT_EQ(b, 0xEE) << "the caller's bytes are untouched";
  }
}

TEST_F(SmallExportsTest, PortLogAndReadTwiceModesReadBack) {
  int32_t mode = -1;
  EXPECT_EQ(LSCHwGetPortLog(&mode), 0);
  EXPECT_EQ(mode, 0);
  // The setter keeps any of these numbers as given, even 7 and -3, without limiting or refusing
  // them.
  for (int32_t value : {1, 2, 7, -3, 0}) {
    EXPECT_EQ(LSCHwSetPortLog(value), 0);
    EXPECT_EQ(LSCHwGetPortLog(&mode), 0);
    EXPECT_EQ(mode, value);
  }
  mode = -1;
  EXPECT_EQ(LSCHwGetReadTwiceMode(&mode), 0);
  EXPECT_EQ(mode, 0);
}

TEST_F(SmallExportsTest, SerialPortOpensAtTheStoredSpeedAndClosesOnce) {
  EXPECT_EQ(LSCHwCloseSerialPort(), LscResultCommFailed) << "not open";
  EXPECT_EQ(LSCHwOpenSerialPort(), 0);
  EXPECT_TRUE(terminal().line().is_open());
  EXPECT_EQ(terminal().line().settings().baud_rate, 9600u);
  // Opening again succeeds but is not counted: a single close is enough afterwards, and the next
  // one fails.
  EXPECT_EQ(LSCHwOpenSerialPort(), 0) << "already open";
  EXPECT_EQ(LSCHwCloseSerialPort(), 0);
  EXPECT_FALSE(terminal().line().is_open());
  EXPECT_EQ(LSCHwCloseSerialPort(), LscResultCommFailed);
}

TEST_F(SmallExportsTest, LaserOnDiscardsReceivedBytesAndLaserOffDoesNothing) {
  EXPECT_EQ(LSCHwLaserOn(), 0) << "port closed: nothing to do";
  ASSERT_EQ(LSCHwOpenSerialPort(), 0);
  const uint8_t bytes[] = {1, 2, 3};
  terminal().line().PeerSend(bytes, 3);
  // Sent bytes need virtual time to cross the line; they count as pending only once the clock has
  // moved on.
  terminal().clock().AdvanceBy(10 * sim::kNsPerMs);
  ASSERT_EQ(terminal().line().receive_pending(), 3u);
  // Tried before LaserOn, while there are still three bytes that it could wrongly discard.
  EXPECT_EQ(LSCHwLaserOff(), 0);
  EXPECT_EQ(terminal().line().receive_pending(), 3u);
  EXPECT_EQ(LSCHwLaserOn(), 0);
  EXPECT_EQ(terminal().line().receive_pending(), 0u);
  EXPECT_TRUE(terminal().line().rts()) << "the trigger and lines are not touched";
}

// Called with arguments from C, where their declaration allows it, by
// vynhw_c_call_do_nothing_exports.
extern "C" int vynhw_c_call_do_nothing_exports(int32_t* out);

TEST_F(SmallExportsTest, DoNothingExportsReturnZeroWhateverTheyArePassed) {
  const auto& stubs = kDoNothingExports;
  // Pins the size of the list, so adding or removing such an export has to be matched here.
  ASSERT_EQ(std::size(stubs), 37u);
  const DriverState before = g_state;
  for (NoArguments stub : stubs) EXPECT_EQ(stub(), 0);
  // A marker that must survive the calls made from C, even where its address is passed as an
  // output.
  int32_t out = 0x5A5A;
  EXPECT_EQ(vynhw_c_call_do_nothing_exports(&out), 0);
  EXPECT_EQ(out, 0x5A5A);
  // Compared after both rounds, so neither the calls without arguments nor those with them may
  // change the driver's state.
  EXPECT_EQ(std::memcmp(&before, &g_state, sizeof before), 0);
}

}  // namespace
}  // namespace vyn::test

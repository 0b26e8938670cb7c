/*
 * Checks ProcessDecodeResult, which turns an engine code and raw data into a symbology code and
 * edited data, and returns 0 or, for a rejection, 106 with length 0. Slot switches and check
 * characters are judged on the data as received and the editing rules apply afterwards, so a
 * rejection can come from either stage. The settings reach the function through g_state and not as
 * arguments, so they must be written there before each call.
 */
#include "decode/decode_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/edit_cases.h"
#include "interface/driver_reset.h"
#include "interface/driver_state.h"

namespace vyn::test {
namespace {

// No case expects this value, so a call that leaves the symbology unwritten fails the comparison,
// on rejections too.
constexpr uint32_t kUnset = 0x7777;

struct ResultCase {
  const char* what;
  uint8_t engine_code;
  Config config;
  uint32_t addon_mode;
  std::string data;
  int32_t result;
  uint32_t symbology;
  std::string data_out;
  bool keeps_received = false;  // rejected before editing: the buffer holds what came in
};

class ProcessDecodeResultTest : public ::testing::Test {
 protected:
  // g_state outlives a test, so it is reset on both sides. Between the cases of one Run it is not:
  // each case overwrites the configuration and the add-on mode instead.
  void SetUp() override { ResetDriverState(); }
  void TearDown() override { ResetDriverState(); }

  void Run(const std::vector<ResultCase>& cases) {
    for (const ResultCase& c : cases) {
      SCOPED_TRACE(c.what);
      g_state.CurrentConfiguration = c.config.record();
      g_state.dwDoWpcAddonMode = c.addon_mode;
      std::vector<uint8_t> buffer(c.data.begin(), c.data.end());
      buffer.resize(c.data.size() + kRoomBytes, 0xEE);
      uint16_t length = static_cast<uint16_t>(c.data.size());
      uint32_t symbology = kUnset;

      EXPECT_EQ(ProcessDecodeResult(c.engine_code, buffer.data(), &length, &symbology), c.result);

      EXPECT_EQ(symbology, c.symbology);
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.data_out);
      if (c.keeps_received) {
        EXPECT_EQ(
            std::string(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(c.data.size())),
            c.data);
      }
    }
  }
};

TEST_F(ProcessDecodeResultTest, UnlistedEngineCodeIsDeliveredAsItCame) {
  const Config all = Config().On(2).On(3).On(4).On(5).Verify(1, 1).Verify(6, 1).Verify(11, 1);
  Run({
      {"data", 0x0C, all, 1, "A1X", 0, 0, "A1X"},
      {"empty", 0x0C, all, 1, "", 106, 0, ""},
  });
}

// An engine code plus 0x40 marks a 2-character add-on and plus 0x80 a 5-character one; the
// symbology then carries 0x4000 or 0x2000, so 0x08 gives 3 and 0x48 gives 0x4003. The add-on forms
// have slots of their own, and the plain form's slot does not admit them.
TEST_F(ProcessDecodeResultTest, UpcEanVariantsAreGatedByTheirSlot) {
  Run({
      {"code 3 on slot 3", 0x08, Config().On(3), 0, kUpc, 0, 3, kUpc},
      {"code 3 without slot 3", 0x08, Config().On(2).On(4).On(5), 0, kUpc, 106, 0, "", true},
      {"code 2 needs slot 3, not 2", 0x0B, Config().On(2), 0, kUpc, 106, 0, "", true},
      {"code 2 on slot 3", 0x0B, Config().On(3), 0, kUpc, 0, 2, kUpc},
      {"code 5 on slot 3", 0x0A, Config().On(3), 0, "12345670", 0, 5, "12345670"},
      {"code 7 on slot 5", 0x09, Config().On(5), 0, "1234567", 0, 7, "1234567"},
      {"code 7 needs slot 5, not 3", 0x09, Config().On(3).On(4), 0, "1234567", 106, 0, "", true},
      {"2-character add-on on slot 2", 0x48, Config().On(2), 0, kUpc + "12", 0, 0x4003,
       kUpc + "12"},
      {"5-character add-on on slot 2", 0x8B, Config().On(2), 0, kUpc + "12345", 0, 0x2002,
       kUpc + "12345"},
      {"add-on needs slot 2, not 3", 0x48, Config().On(3).On(4), 0, kUpc + "12", 106, 0, "", true},
      {"code 7 add-on on slot 4", 0x49, Config().On(4), 0, "1234567" + std::string("12"), 0, 0x4007,
       "123456712"},
      {"code 7 add-on needs slot 4, not 2", 0x89, Config().On(2).On(5), 0, "123456712345", 106, 0,
       "", true},
  });
}

// Once the add-on is cut, the plain code left is not gated again: 0x8A is delivered as code 5 with
// no slot on. Data of five characters is no longer than its add-on, so it stays whole and keeps
// 0x2003.
TEST_F(ProcessDecodeResultTest, AddonModeCutsTheAddonOfADisabledVariant) {
  Run({
      {"2-character add-on cut", 0x48, Config().On(3), 1, kUpc + "12", 0, 3, kUpc},
      {"5-character add-on cut", 0x8A, Config(), 1, "12345670" + std::string("12345"), 0, 5,
       "12345670"},
      {"code 7 add-on cut", 0x89, Config().On(2), 1, "1234567" + std::string("12345"), 0, 7,
       "1234567"},
      {"add-on mode off", 0x48, Config().On(3), 0, kUpc + "12", 106, 0, "", true},
      {"not longer than the add-on", 0x88, Config().On(3), 1, "12345", 0, 0x2003, "12345"},
      {"add-on mode leaves plain codes gated", 0x08, Config().On(2), 1, kUpc, 106, 0, "", true},
  });
}

TEST_F(ProcessDecodeResultTest, CutAddonEndsTheDataWithAZeroByte) {
  g_state.CurrentConfiguration = Config().On(3).record();
  g_state.dwDoWpcAddonMode = 1;
  uint8_t buffer[LscDecodeBufferSize] = "03600029145212";
  uint16_t length = 14;
  uint32_t symbology = kUnset;
  EXPECT_EQ(ProcessDecodeResult(0x48, buffer, &length, &symbology), 0);
  EXPECT_EQ(length, 12);
  // This byte held the add-on's first digit, '1', before the call.
  EXPECT_EQ(buffer[12], 0);
}

// Codabar values must add up to a multiple of 16: "a1.b" is 16 + 1 + 14 + 17 = 48, while "a1-b"
// gives 44. Slot 11's verify value selects the method, so data that passes type 4 is rejected
// under type 5.
TEST_F(ProcessDecodeResultTest, CheckCharactersAreVerifiedWhenAsked) {
  // The slot and window are set because editing follows the check and would otherwise reject the
  // data itself.
  const Config slot6 = Config().On(6).Window(6, 2, 48).Transmit(6, 1);
  const Config slot11 = Config().On(11).Window(11, 1, 48).Transmit(11, 1);
  Run({
      {"Codabar right", 0x02, Config().Verify(1, 1).Transmit(1, 0), 0, "a1.b", 0, 9, "A1B"},
      {"Codabar right, kept", 0x02, Config().Verify(1, 1).Transmit(1, 1), 0, "a1.b", 0, 9, "A1.B"},
      {"Codabar wrong", 0x02, Config().Verify(1, 1), 0, "a1-b", 106, 0, "", true},
      {"Codabar not verified", 0x02, Config().Verify(1, 0), 0, "a1-b", 0, 9, "A1-B"},
      {"Codabar any nonzero verifies", 0x02, Config().Verify(1, 2), 0, "a1-b", 106, 0, "", true},
      {"slot 6 right", 0x04, slot6, 0, kUpc, 0, 10, kUpc},
      {"slot 6 wrong", 0x04, Config(slot6).Verify(6, 1), 0, "036000291453", 106, 0, "", true},
      {"slot 6 right, verified", 0x04, Config(slot6).Verify(6, 1), 0, kUpc, 0, 10, kUpc},
      {"slot 6 wrong, not verified", 0x04, slot6, 0, "036000291453", 0, 10, "036000291453"},
      {"slot 11 type 1", 0x05, Config(slot11).Verify(11, 1), 0, "12345675", 0, 16, "12345675"},
      {"slot 11 type 1 wrong", 0x05, Config(slot11).Verify(11, 1), 0, "12345674", 106, 0, "", true},
      {"slot 11 type 2", 0x05, Config(slot11).Verify(11, 2), 0, "1234561234567891", 0, 16,
       "1234561234567891"},
      {"slot 11 type 3", 0x05, Config(slot11).Verify(11, 3), 0, "1234561234567892", 0, 16,
       "1234561234567892"},
      {"slot 11 type 4", 0x05, Config(slot11).Verify(11, 4), 0, kUpc, 0, 16, kUpc},
      {"slot 11 type 5", 0x05, Config(slot11).Verify(11, 5), 0, kUpc, 106, 0, "", true},
      {"slot 11 not verified", 0x05, slot11, 0, "12345674", 0, 16, "12345674"},
      // The check runs on the data as received, before the check is dropped.
      {"slot 6 check dropped after", 0x04, Config(slot6).Verify(6, 1).Transmit(6, 0), 0, kUpc, 0,
       10, "03600029145"},
  });
}

TEST_F(ProcessDecodeResultTest, EditingFailuresAreRejections) {
  // The symbology of a rejection is whatever editing left: 0 when the slot or window refuses, but
  // 11 when dropping the check leaves nothing.
  Run({
      {"slot 6 off", 0x04, Config().Window(6, 2, 48), 0, kUpc, 106, 0, ""},
      {"Code 128 outside window", 0x03, Config().Window(9, 1, 4), 0, "12345", 106, 0, ""},
      {"Code 128 edited", 0x03, Config().Window(9, 1, 10), 0,
       "12\x1D"
       "34",
       0, 13, "1234"},
      {"GS1-128 becomes 13", 0x0F, Config().Window(9, 1, 20).Option(9, 0x04), 0,
       "\x1D"
       "0112",
       0, 13, "]C10112"},
      {"Code 39 framed", 0x13, Config().Transmit(0, 1), 0, "ABC", 0, 8, "*ABC*"},
      {"nothing left", 0x06, Config().Transmit(7, 0), 0, "1", 106, 11, ""},
  });
}

}  // namespace
}  // namespace vyn::test

// The scenario keys of the service modes, the EEPROM and the operator
// platform.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/scenario_file.h"
#include "sim/virtual_clock.h"
#include "support/packets.h"

namespace vyn::test {
namespace {

using engine::ScanTestRead;
using Errors = std::vector<std::string>;

// The parser's own result is dropped, so a caller learns of a failure only through `errors`.
sim::Scenario Parse(const std::string& text, Errors* errors) {
  sim::Scenario scenario;
  sim::ParseScenario(text, &scenario, errors);
  return scenario;
}

TEST(ServiceScenario, EveryKeyReadsItsValue) {
  Errors errors;
  // Each `read` line adds one entry, in file order. Numbers may be decimal or 0x-prefixed, while
  // EEPROM bytes are hexadecimal without a prefix at a decimal offset. `Bytes@106` checks that the
  // key's case does not matter.
  const sim::Scenario s = Parse(R"(
[terminal]
operator_platform = yes

[engine.scan_test]
interval_ms = 250
repeat = no
read = 0x08 "4901234567894"
read = no-read
read = 1 tail 0x0D "CODE 39"
read = 0x0A tail 0x41
read = 0x01 ABC

[engine.calibration]
interval_ms = 20
length = 40
values = 1 2 3 4 5 6 7 8 9 10 11 0xFFFF

[eeprom]
present = yes
entry_point = no
read_error = 5
bytes@54 = 01 02 03
Bytes@106 = 02 00 00 00
)",
                                &errors);
  EXPECT_EQ(errors, Errors{});
  EXPECT_EQ(s.platform_id, platform::kPlatformWindowsNt);

  const engine::ScanTestScenario& t = s.engine.scan_test;
  EXPECT_EQ(t.interval_ns, 250 * sim::kNsPerMs);
  EXPECT_FALSE(t.repeat);
  // The tail stands before the text and is 0 when left out. A read may have a tail and no text,
  // and text without spaces needs no quotes.
  EXPECT_EQ(t.reads, (std::vector<ScanTestRead>{{0x08, Text("4901234567894"), 0x00},
                                                ScanTestRead::NoRead(),
                                                {0x01, Text("CODE 39"), 0x0D},
                                                {0x0A, {}, 0x41},
                                                {0x01, Text("ABC"), 0x00}}));

  const engine::CalibrationScenario& c = s.engine.calibration;
  EXPECT_EQ(c.interval_ns, 20 * sim::kNsPerMs);
  EXPECT_EQ(c.length, 40);
  EXPECT_EQ(c.values, (std::array<uint16_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFF}));

  EXPECT_TRUE(s.eeprom.present);
  EXPECT_FALSE(s.eeprom.entry_point);
  EXPECT_EQ(s.eeprom.read_error, 5);
  // The expected image starts from a blank EEPROM, so the comparison also catches a write to an
  // offset that the text does not name.
  sim::EepromContents contents = sim::BlankEeprom();
  contents[54] = 1;
  contents[55] = 2;
  contents[56] = 3;
  contents[106] = 2;
  EXPECT_EQ(s.eeprom.contents, contents);

  EXPECT_EQ(Parse("[terminal]\noperator_platform = no\n", &errors).platform_id,
            platform::kPlatformWindowsCe);
}

TEST(ServiceScenario, ErrorsNameTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"[engine.scan_test]\nread = \n", "line 2: read: expected a number, not ''"},
      {"[engine.scan_test]\nread = 0x100 \"x\"\n", "line 2: read: number 0x100 is above 255"},
      {"[engine.scan_test]\nread = no-read \"x\"\n", "line 2: read: nothing may follow no-read"},
      {"[engine.scan_test]\nread = 1 tail\n", "line 2: read: expected a number, not ''"},
      {"[engine.scan_test]\nread = 1 \"open\n", "line 2: read: unterminated quoted text"},
      {"[engine.scan_test]\nread = 1 \"" + std::string(250, 'x') + "\"\n",
       "line 2: read: read data of more than 249 bytes"},
      {"[engine.calibration]\nvalues = 1 2 3\n", "line 2: values: expected 12 values"},
      {"[engine.calibration]\nvalues = 1 2 3 4 5 6 7 8 9 10 11 65536\n",
       "line 2: values: number 65536 is above 65535"},
      {"[engine.calibration]\nlength = 3\n", "line 2: length: a packet is at least 4 bytes long"},
      {"[eeprom]\nbytes@126 = 01 02 03\n", "line 2: bytes@126: bytes beyond the 128-byte EEPROM"},
      {"[eeprom]\nbytes@x = 01\n", "line 2: bytes@x: expected a number, not 'x'"},
      {"[eeprom]\nbytes@4 = 1G\n", "line 2: bytes@4: expected hexadecimal bytes, not '1G'"},
      {"[eeprom]\nwords@4 = 01\n", "line 2: unknown key 'words@4' in [eeprom]"},
      {"[engine]\nbytes@4 = 01\n", "line 2: unknown key 'bytes@4' in [engine]"},
  };
  for (const Case& c : kCases) {
    Errors errors;
    sim::Scenario scenario;
    EXPECT_FALSE(sim::ParseScenario(c.text, &scenario, &errors)) << c.text;
    // Comparing the whole list also requires that one bad line gives one message, with no
    // follow-up errors.
    EXPECT_EQ(errors, Errors{c.error}) << c.text;
  }
}

// Every example of the guide reads without an error.
TEST(ServiceScenario, TheGuidesExamplesRead) {
  std::ifstream guide(VYNHW_SCENARIO_GUIDE);
  ASSERT_TRUE(guide) << VYNHW_SCENARIO_GUIDE;
  std::stringstream text;
  text << guide.rdbuf();
  const std::string doc = text.str();
  int examples = 0;
  // The opening marker is seven characters long, hence the 7 in the offsets below: the example
  // begins after it and runs up to the next fence. Searching again from `start + 1` moves on to
  // the following marker.
  for (size_t start = doc.find("```ini\n"); start != std::string::npos;
       start = doc.find("```ini\n", start + 1)) {
    const size_t end = doc.find("```", start + 7);
    Errors errors;
    Parse(doc.substr(start + 7, end - start - 7), &errors);
    // The offset in the message is the position of the opening marker in the guide, which helps to
    // find the example that failed.
    EXPECT_EQ(errors, Errors{}) << "example at offset " << start;
    ++examples;
  }
  // Without this the test would pass on a guide in which the loop found no example at all, for
  // instance after a change of the fence's language tag.
  EXPECT_GE(examples, 2);
}

}  // namespace
}  // namespace vyn::test
